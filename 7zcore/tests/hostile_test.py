#!/usr/bin/env python3
"""Hostile archives through the vx7z tool, one process each: the result named in hostile.tsv,
the peak memory of the process (printed, and within the budget on builds without sanitizers),
no hang, and nothing written anywhere (not even in the destination, unless the archive is read).

hostile_test.py VX7Z FIXTURES SCRATCH [--sanitized] [WINE_RUNNER]
"""
import os
import resource
import shutil
import signal
import subprocess
import sys
import time

args = [a for a in sys.argv[1:] if a != "--sanitized"]
sanitized = "--sanitized" in sys.argv
tool, fixtures, scratch = args[:3]
runner = args[3] if len(args) > 3 and args[3] else None
TIMEOUT = 120        # seconds before a run counts as hung
BASELINE_MIB = 128   # the process and its runtime beside the budget (Wine included)
RESULT_NAMES = {"memoryLimit": "over the memory limit", "corrupt": "corrupt archive", "ok": None}
failures = []


def host(p):
    return "Z:" + p if runner else p


def run_measured(cmd, address_space_mib):
    """Runs cmd; returns (exit code, output, peak RSS in MiB, seconds), or exit code None on a hang."""
    def limit():
        if address_space_mib:
            n = address_space_mib << 20
            resource.setrlimit(resource.RLIMIT_AS, (n, n))
    out_path = os.path.join(scratch, "out.txt")
    start = time.monotonic()
    with open(out_path, "wb") as out:
        proc = subprocess.Popen(cmd, stdout=out, stderr=subprocess.STDOUT, preexec_fn=limit, start_new_session=True)
    while True:
        pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
        if pid:
            break
        if time.monotonic() - start > TIMEOUT:
            os.killpg(proc.pid, signal.SIGKILL)
            _, status, usage = os.wait4(proc.pid, 0)
            status = None
            break
        time.sleep(0.02)
    proc.returncode = 0  # reaped above
    with open(out_path, "rb") as f:
        output = f.read().decode("utf-8", "replace").strip()
    code = None if status is None else os.waitstatus_to_exitcode(status)
    return code, output, usage.ru_maxrss / 1024, time.monotonic() - start


shutil.rmtree(scratch, ignore_errors=True)
os.makedirs(scratch)
with open(os.path.join(fixtures, "hostile.tsv"), encoding="utf-8") as f:
    rows = [line.rstrip("\n").split("\t") for line in f if line.strip()]
if not rows:
    failures.append("no rows in hostile.tsv")
for archive, expected, budget, address_space, what in rows:
    budget = int(budget)
    address_space = None if address_space == "-" else int(address_space)
    if address_space and (sanitized or runner):
        print(f"{archive}: skipped here ({'sanitizers reserve' if sanitized else 'Wine reserves'} more address space "
              f"than the {address_space} MiB this case allows)")
        continue
    sandbox = os.path.join(scratch, archive)
    os.makedirs(sandbox)
    dest = os.path.join(sandbox, "dest")
    cmd = ([runner] if runner else []) + [tool, f"-m{budget}", "x", host(os.path.join(fixtures, archive)), host(dest)]
    code, output, peak, seconds = run_measured(cmd, address_space)
    print(f"{archive}: {what}; budget {budget} MiB: exit {code}, peak {peak:.0f} MiB, {seconds:.1f} s: {output}")
    if code is None:
        failures.append(f"{archive}: no result after {TIMEOUT} s")
        continue
    want = RESULT_NAMES[expected]
    if want is None:
        if code != 0:
            failures.append(f"{archive}: expected success, got exit {code}: {output}")
    elif code != 2 or not output.startswith("vx7z: " + want + ":"):
        failures.append(f"{archive}: expected \"{want}\", got exit {code}: {output}")
    if not sanitized and peak > budget + BASELINE_MIB:
        failures.append(f"{archive}: peak {peak:.0f} MiB over the budget of {budget} MiB")
    left = sorted(os.listdir(sandbox))
    if left not in ([], ["dest"]):
        failures.append(f"{archive}: written beside the destination: {left}")
    if expected != "ok" and "dest" in left and os.listdir(dest):
        failures.append(f"{archive}: written into the destination: {os.listdir(dest)}")

shutil.rmtree(scratch, ignore_errors=True)
for f in failures:
    print("FAIL:", f)
print("ok" if not failures else f"{len(failures)} failures")
sys.exit(1 if failures else 0)
