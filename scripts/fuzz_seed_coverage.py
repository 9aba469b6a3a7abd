#!/usr/bin/env python3
"""Runs a libFuzzer target once over its seeds and prints, on one line, the coverage they reach.

    fuzz_seed_coverage.py --root SOURCE_ROOT --explores FOLDER [--explores FOLDER]... TARGET SEEDS...

The target runs every seed once (-runs=0) and prints its coverage table (-print_coverage=1).
The line shows libFuzzer's "cov" and "ft" figures after the seeds and, for each folder of
sources the target is meant to explore, the edges its seeds cover in the folder's source files
out of the instrumented edges of their functions linked in. Only source files count, never
headers or the target's own fuzz folder: inline functions of a header are compiled into the
target's own instrumented unit, so they show coverage even when the library is blind. The run
fails when a folder shows no covered edge: the folder's library was built without the fuzzing
instrumentation, or the seeds never reach it, and either way the target explores it blind.
"""
import argparse
import os
import re
import subprocess
import sys

INITED = re.compile(r"INITED cov: (\d+) ft: (\d+)")
FUNC = re.compile(r"^(UN)?COVERED_FUNC: hits: \d+ edges: (\d+)/(\d+) .* (\S+):\d+$")
SOURCES = (".c", ".cc", ".cpp")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--explores", action="append", required=True)
    parser.add_argument("target")
    parser.add_argument("seeds", nargs="+")
    args = parser.parse_args()
    name = os.path.basename(args.target)
    seeds = sum(len(os.listdir(s)) for s in args.seeds if os.path.isdir(s))

    run = subprocess.run([args.target, "-runs=0", "-print_coverage=1", "-rss_limit_mb=2048", "-timeout=20",
                          *args.seeds], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                         errors="replace")
    inited = INITED.search(run.stdout)
    if run.returncode != 0 or not inited:
        sys.stdout.write(run.stdout[-4000:])
        print(f"seed coverage: {name}: the run over the seeds failed (exit {run.returncode})")
        return 1

    folders = [os.path.join(os.path.abspath(args.root), f.strip("/")) + os.sep for f in args.explores]
    covered = {f: 0 for f in folders}
    total = {f: 0 for f in folders}
    for line in run.stdout.splitlines():
        m = FUNC.match(line)
        if not m:
            continue
        path = os.path.abspath(m.group(4))
        if not path.endswith(SOURCES):
            continue
        for f in folders:
            if path.startswith(f) and "fuzz" not in path[len(f):].split(os.sep)[:-1]:
                covered[f] += int(m.group(2))
                total[f] += int(m.group(3))

    parts = []
    blind = []
    for folder, shown in zip(folders, args.explores):
        parts.append(f"{shown.strip('/')} {covered[folder]}/{total[folder]}")
        if covered[folder] == 0:
            blind.append(shown.strip("/"))
    line = (f"seed coverage: {name}: {seeds} seeds reach cov {inited.group(1)} ft {inited.group(2)}; "
            f"edges covered in the sources of {', '.join(parts)}")
    if blind:
        print(line + f" -- BLIND in {', '.join(blind)}: no instrumented code there is reached")
        return 1
    print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
