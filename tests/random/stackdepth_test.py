#!/usr/bin/env python3
"""randcheck's stack depth, which tells a stack past its bank from a miscompile: five nested
frames of 60 bytes take more than a bank, one frame far less.

    stackdepth_test.py --compiler PATH
"""
import argparse, os, sys, tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # the tree stays as checked out
sys.path.insert(0, HERE)
import randcheck  # noqa: E402

PROGRAM = """long rand_sum;
static char f1(char k) { volatile char a[60]; a[k] = k; return a[k] + 1; }
static char f2(char k) { volatile char a[60]; a[k] = f1(k); return a[k] + 1; }
static char f3(char k) { volatile char a[60]; a[k] = f2(k); return a[k] + 1; }
static char f4(char k) { volatile char a[60]; a[k] = f3(k); return a[k] + 1; }
static char f5(char k) { volatile char a[60]; a[k] = f4(k); return a[k] + 1; }
void main(void) { rand_sum = %s; }
"""
CASES = [("f5(3)", 8, lambda depth: depth >= 5 * 60), ("f1(3)", 4, lambda depth: 60 <= depth < 256)]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--compiler", required=True)
    a = ap.parse_args()
    a.compiler = os.path.abspath(a.compiler)  # compiles run in the scratch folder
    randcheck.simulator_dir()
    from run import run  # noqa: E402
    failed = 0
    with tempfile.TemporaryDirectory(prefix="stackdepth-") as tmp:
        for call, value, fits in CASES:
            src, obj = os.path.join(tmp, "p.c"), os.path.join(tmp, "p.o")
            with open(src, "w") as f:
                f.write(PROGRAM % call)
            status, out = randcheck.compile_c(a.compiler, src, ["-ls"], obj, 60)
            if status != 0:
                print("%s: compile failed: %s" % (call, out))
                failed += 1
                continue
            got = run([obj], dump=["rand_sum"])["rand_sum"]
            depth = randcheck.stack_depth(run, obj, 100000)
            ok = got == value and fits(depth)
            print("%s: rand_sum %d, stack %d bytes: %s" % (call, got, depth, "ok" if ok else "WRONG"))
            failed += not ok
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
