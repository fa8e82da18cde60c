#!/usr/bin/env python3
"""Checks that simtest.py links one bank per data section unless the fixture says /* multibank */.

    multibank_check.py EXTENDED-COMPILER NONEXTENDED-COMPILER

A fixture with a 301-byte data section must fail with the link error without the mark and
pass with it, through both programs. The fixtures are written to a scratch directory of their own.
"""
import os, subprocess, sys, tempfile

FIXTURE = """%s/* A data section of 301 bytes: the array and a byte past it. */
#pragma udata wide
unsigned char big[300];
unsigned char last;             /* = 0x5A */
#pragma udata

void main(void)
{
  big[299] = 0xA5;
  last = 0x5A;
}
"""


def main():
    extended, nonextended = sys.argv[1:3]
    simtest = os.path.join(os.path.dirname(os.path.abspath(__file__)), "simtest.py")
    bad = []
    with tempfile.TemporaryDirectory() as tmp:
        for mode, compiler in (([], extended), (["--nonextended"], nonextended)):
            for mark, want in (("", 1), ("/* multibank */\n", 0)):
                path = os.path.join(tmp, "wide.c")
                with open(path, "w") as f:
                    f.write(FIXTURE % mark)
                p = subprocess.run([sys.executable, simtest, *mode, os.path.abspath(compiler), path],
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
                print(p.stdout.rstrip())
                if p.returncode != want or (want and "LinkError: data section wide: 301 bytes" not in p.stdout):
                    bad.append("%s %s the mark: status %d, expected %d" % (
                        os.path.basename(compiler), "with" if mark else "without", p.returncode, want))
    for b in bad:
        print(b)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
