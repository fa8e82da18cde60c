#!/usr/bin/env python3
"""Runs the README's examples as a user would, at the top of a clone.

    readme_examples.py README BINDIR

Every command of the README's indented blocks that writes a file (`cat > NAME <<'EOF'` to its
`EOF`), starts a built program (`build/bin/...`) or the simulator (`python3 ../shared/sim/...`)
runs in order through bash, in a scratch folder of its own that stands for the top of a clone:
`build/bin` there links to BINDIR and `../shared` to the simulator's folder beside the project.
Each must end with status 0, and the output of the commands must hold every text the README
quotes as printed ("prints `...`", "prints, among others, `...` and `...`").
"""
import os
import re
import shlex
import subprocess
import sys
import tempfile

SIM = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "shared", "sim"))
RUNS = ("cat > ", "build/bin/", "python3 ../shared/sim/")
PRINTS = re.compile(r"prints(?:, among others,)? `([^`]+)`(?: and `([^`]+)`)?")


def commands(text):
    """The commands of the indented blocks, a here-document with its lines, in order."""
    out, lines, i = [], text.splitlines(), 0
    while i < len(lines):
        line = lines[i]
        i += 1
        if not line.startswith("    ") or not line[4:].startswith(RUNS):
            continue
        command = line[4:]
        if "<<'EOF'" in command:
            while i < len(lines) and lines[i].strip() != "EOF":
                command += "\n" + lines[i][4:]
                i += 1
            command += "\nEOF"
            i += 1
        out.append(command)
    return out


def main():
    readme, bindir = sys.argv[1], os.path.abspath(sys.argv[2])
    if not os.path.isfile(os.path.join(SIM, "run.py")):
        sys.exit("error: no simulator in %s: it is looked for in ../shared/sim beside the project" % SIM)
    with open(readme) as f:
        text = f.read()
    # Quotes joined across a line break read as one line of output.
    expected = [q for m in PRINTS.finditer(re.sub(r"\s*\n\s*", " ", text)) for q in m.groups() if q]
    runs = commands(text)
    if not runs or not expected:
        sys.exit("error: no commands or no printed lines found in %s" % readme)
    failed, output = [], ""
    with tempfile.TemporaryDirectory() as tmp:
        top = os.path.join(tmp, "clone")
        os.makedirs(os.path.join(top, "build"))
        os.symlink(bindir, os.path.join(top, "build", "bin"))
        os.symlink(os.path.dirname(SIM), os.path.join(tmp, "shared"))
        for command in runs:
            # The interpreter that runs this script, not a wrapper the PATH may hold.
            if command.startswith("python3 "):
                command = shlex.quote(sys.executable) + command[len("python3"):]
            # As every harness here: the compiler keeps its records to the end of the run by
            # design, so an instrumented build's leak check is off.
            done = subprocess.run(["bash", "-c", command], cwd=top, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, text=True,
                                  env=dict(os.environ, ASAN_OPTIONS="detect_leaks=0"))
            output += done.stdout
            if done.returncode != 0:
                failed.append("status %d: %s\n%s" % (done.returncode, command.splitlines()[0], done.stdout))
    flat = re.sub(r"\s+", " ", output)
    for quote in expected:
        if re.sub(r"\s+", " ", quote) not in flat:
            failed.append("not printed: %s" % quote)
    for f in failed:
        print(f)
    print("%d commands, %d printed texts: %s" % (len(runs), len(expected), "failed" if failed else "ok"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
