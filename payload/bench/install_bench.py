#!/usr/bin/env python3
"""Install time and download size of the payload packed by scripts/pack-payload.sh, against an
NSIS installer of the same files, both run under Wine on the shipping build, each run in a fresh
prefix, the two alternating. Prints figures per run and their medians; asserts nothing.

    install_bench.py --dist DIST --build BUILD --out OUT --payload VX.7Z --nsis SETUP.EXE
                     --vx7z VX7Z.EXE [--names-only NAMES.7Z] [--runs N]

Our time runs from the click on the quick-install button to the desktop link, which the wizard
makes once the extraction reported its end; NSIS's is its whole silent process (/S). Where our
time goes comes from the same archive extracted without the wizard, in fresh prefixes too:
  decoding        vx7z t (decodes and checks every CRC, writes nothing)
  writing         vx7z x minus vx7z t minus file creation
  file creation   vx7z x of an archive with the same names and no bytes in them
  the wizard      the install minus vx7z x: progress reports and the page drawing them, the
                  journal of created files, the window, the desktop link
each less the start-up of a Wine process (vx7z l, which reads only the headers). Of the wizard's
share, the installer's log line for the attempt tells the time the journal's writes and flushes
took and the CPU its window's thread spent on the progress reports. `7zz x` of the payload on
Linux runs for reference.
"""
import argparse
import contextlib
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "journeys"))
import builds  # noqa: E402
import journeys  # noqa: E402
from winedriver import WinePrefix  # noqa: E402

SIZE_GOAL = 1.0
TIME_GOAL = 0.35


def poll(predicate, timeout, interval=0.01):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return time.monotonic()
        time.sleep(interval)
    raise journeys.Failure("timed out after %d s" % timeout)


def folder_bytes(folder):
    """Bytes in the files under `folder` but the wizard's own (journal, record, uninstaller's
    files are the product's too); None while it does not exist."""
    total = 0
    try:
        for top, _, files in os.walk(folder):
            for name in files:
                if not name.startswith("VXSetup.journal") and not name.startswith("VXInstall.rec"):
                    with contextlib.suppress(OSError):
                        total += os.stat(os.path.join(top, name)).st_size
    except OSError:
        return None
    return total


def cpu_seconds(pid):
    """User and system time the process has used, from /proc (Wine runs a Windows program in
    the loader's own process); None when it cannot be read."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    except (OSError, IndexError, ValueError):
        return None


def ours(args, build, dist, label, product_bytes):
    """Seconds from the click on the install button to the desktop link, and its phases: to the
    first byte of the product in the install folder, to its last byte, and on to the link."""
    ns = argparse.Namespace(dist=dist, build=args.build, out=args.out, lnkinfo=None)
    j = journeys.Journey(ns, label, build)
    try:
        j.start()
        j.wait_page(0)
        x, y = j.origin
        cx, cy = journeys.MAIN["installBtn"].centre
        j.screen.move(x + cx, y + cy)
        time.sleep(0.2)
        link = j.desktop_link()
        folder = j.prefix.unix_path(j.default_install)
        cpu_before = cpu_seconds(j.proc.pid)
        j.screen._xdo("click", 1)
        clicked = time.monotonic()
        first = poll(lambda: (folder_bytes(folder) or 0) > 0, 600, 0.005)
        last = poll(lambda: os.path.exists(link) or folder_bytes(folder) == product_bytes, 600, 0.02)
        done = poll(lambda: os.path.exists(link), 600)
        cpu_after = cpu_seconds(j.proc.pid)
        cpu = cpu_after - cpu_before if cpu_before is not None and cpu_after is not None else float("nan")
        phases = {"ours": done - clicked, "before": first - clicked, "extracting": last - first, "after": done - last,
                  "cpu": cpu}
        phases.update(attempt_figures(j.log_lines()))
        return phases
    finally:
        j.finish()


FIGURES = re.compile(r"install extracted in (\d+) ms: journal (\d+) items written, (\d+) flushed, (\d+) ms; "
                     r"progress (\d+) reports, (\d+) shown; window thread (\d+) ms of CPU")


def attempt_figures(lines):
    """The installer's own figures of the attempt, from the last such line of its log; NaN for
    each when there is none."""
    keys = ("attempt", "journal items", "journal flushes", "journal", "reports", "shown", "window cpu")
    for line in reversed(lines):
        m = FIGURES.search(line)
        if m:
            values = [int(v) for v in m.groups()]
            for i in (0, 3, 6):
                values[i] /= 1000.0
            return dict(zip(keys, values))
    return {k: float("nan") for k in keys}


@contextlib.contextmanager
def fresh_prefix(args, label):
    """A fresh copy of the build's prefix for 32-bit programs, and its Downloads folder; its
    server is stopped and the copy removed afterwards."""
    out = os.path.join(args.out, label)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    prefix = WinePrefix(os.path.join(args.build, "wine"), os.path.join(out, "prefix"), "x86")
    try:
        downloads = os.path.join(prefix.user_dir, "Downloads")
        os.makedirs(downloads, exist_ok=True)
        yield prefix, downloads
    finally:
        prefix.stop(keep=False)


def nsis(args, build, label):
    """Seconds the NSIS installer's silent process takes, from its start to its end."""
    with fresh_prefix(args, label) as (prefix, downloads):
        setup = os.path.join(downloads, "nsis-setup.exe")
        shutil.copy2(args.nsis, setup)
        target = build.program_files + "\\Kestvane\\Kestvane"
        start = time.monotonic()
        r = prefix.run([setup, "/S", "/D=" + target], timeout=600)
        took = time.monotonic() - start
        if r.returncode != 0 or not os.path.exists(prefix.unix_path(target + "\\VXApp.exe")):
            raise journeys.Failure("the NSIS installer failed (%d): %s" % (r.returncode, r.stdout[-400:]))
        return took


def vx7z(args, label):
    """Seconds of each vx7z command under Wine (32-bit loader), in one fresh prefix, with the
    archives and destinations inside it as the installer has them: start-up (`l`, which reads
    only the headers), `t`, `x`, and `x` of the names-only archive."""
    with fresh_prefix(args, label) as (prefix, downloads):
        tool = os.path.join(downloads, "vx7z.exe")
        shutil.copy2(args.vx7z, tool)
        windows = "C:\\users\\%s\\Downloads\\" % prefix.user
        shutil.copy2(args.payload, os.path.join(downloads, "payload.7z"))
        commands = [("start", ["l", windows + "payload.7z"]), ("t", ["t", windows + "payload.7z"]),
                    ("x", ["x", windows + "payload.7z", "C:\\vxbench-x"])]
        if args.names_only:
            shutil.copy2(args.names_only, os.path.join(downloads, "names.7z"))
            commands.append(("create", ["x", windows + "names.7z", "C:\\vxbench-names"]))
        times = {"create": 0.0}
        # The prefix's first program loads what every later one finds in the cache: not counted.
        prefix.run([tool, "l", windows + "payload.7z"], timeout=60)
        for key, argv in commands:
            start = time.monotonic()
            r = prefix.run([tool] + argv, timeout=600)
            times[key] = time.monotonic() - start
            if r.returncode != 0:
                raise journeys.Failure("vx7z %s failed (%d): %s" % (argv[0], r.returncode, r.stdout[-400:]))
        return times


def sevenzip_x(archive):
    dest = tempfile.mkdtemp(prefix="vxbench-7zz-")
    try:
        start = time.monotonic()
        subprocess.run(["7zz", "x", "-bd", "-bso0", "-bsp0", "-o" + dest, archive], check=True)
        return time.monotonic() - start
    finally:
        shutil.rmtree(dest, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    for a in ("--dist", "--build", "--out", "--payload", "--nsis", "--vx7z"):
        ap.add_argument(a, required=True)
    ap.add_argument("--names-only")
    ap.add_argument("--product", required=True, help="the product folder packed into the payload")
    ap.add_argument("--runs", type=int, default=3)
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    build = builds.of_program(os.path.join(args.dist, "OstrelSetup.exe"))
    if build.arch != "x86":
        print("note: the %s build, not the shipping x86 one" % build.arch)
    # The distribution as users get it, with the payload under test.
    dist = os.path.join(args.out, "dist")
    shutil.rmtree(dist, ignore_errors=True)
    os.makedirs(dist)
    for name in ("OstrelSetup.exe", "7zCore.dll"):
        shutil.copy2(os.path.join(args.dist, name), dist)
    shutil.copy2(args.payload, os.path.join(dist, "vx.7z"))

    ours_size = os.path.getsize(args.payload)
    nsis_size = os.path.getsize(args.nsis)
    print("download: vx.7z %d bytes (%.1f MB), NSIS installer %d bytes (%.1f MB): %.3fx (goal at most %.2fx)"
          % (ours_size, ours_size / 1e6, nsis_size, nsis_size / 1e6, ours_size / nsis_size, SIZE_GOAL))

    product_bytes = folder_bytes(args.product)
    figures = ("attempt", "journal items", "journal flushes", "journal", "reports", "shown", "window cpu")
    rows = {k: [] for k in ("ours", "before", "extracting", "after", "cpu", "nsis", "ratio", "7zz x", "start", "t", "x",
                            "create") + figures}
    for run in range(args.runs):
        phases = ours(args, build, dist, "ours-%d" % run, product_bytes)
        a = phases["ours"]
        b = nsis(args, build, "nsis-%d" % run)
        tool = vx7z(args, "vx7z-%d" % run)
        ref = sevenzip_x(args.payload)
        for k, v in (("ours", a), ("nsis", b), ("ratio", a / b), ("7zz x", ref)):
            rows[k].append(v)
        for k, v in list(tool.items()) + [(k, phases[k]) for k in ("before", "extracting", "after", "cpu") + figures]:
            rows[k].append(v)
        print("run %d: ours %.2f s (%.2f + %.2f + %.2f; CPU %.2f s), NSIS %.2f s, ratio %.3f; 7zz x %.2f s; vx7z: start-up %.2f s, "
              "t %.2f s, x %.2f s, names only %.2f s"
              % (run + 1, a, phases["before"], phases["extracting"], phases["after"], phases["cpu"], b, a / b, ref, tool["start"],
                 tool["t"], tool["x"], tool["create"]), flush=True)

    med = {k: statistics.median(v) for k, v in rows.items()}
    print("medians of %d runs:" % args.runs)
    print("  install: ours %.2f s, NSIS %.2f s: %.3fx (goal at most %.2fx)"
          % (med["ours"], med["nsis"], med["ratio"], TIME_GOAL))
    print("  download: %.3fx NSIS's installer (goal at most %.2fx)" % (ours_size / nsis_size, SIZE_GOAL))
    print("  7zz x of the payload (Linux, reference): %.2f s" % med["7zz x"])
    # Each vx7z figure less the start-up of a Wine process (the wizard is already running).
    decode = med["t"] - med["start"]
    whole = med["x"] - med["start"]
    create = max(0.0, med["create"] - med["start"]) if args.names_only else 0.0
    writing = whole - decode - create
    print("  where our time goes (vx7z under the same Wine, less its start-up of %.2f s):" % med["start"])
    print("    decoding and CRCs (vx7z t)   %6.2f s" % decode)
    print("    writing the bytes            %6.2f s" % writing)
    print("    creating the files           %6.2f s%s" % (create, "" if args.names_only else " (not measured)"))
    print("    the wizard beyond vx7z x     %6.2f s  (progress reports and their drawing, the journal, the link)"
          % (med["ours"] - whole))
    print("    of it, the journal           %6.2f s  (%.0f items written, %.0f of them flushed; the extraction waits for each)"
          % (med["journal"], med["journal items"], med["journal flushes"]))
    print("    of it, progress reports      %6.2f s  (CPU of the window's thread drawing %.0f of %.0f reports; the X"
          " server's share not counted)" % (med["window cpu"], med["shown"], med["reports"]))
    print("  the wizard's own run, from the click: %.2f s to the first byte of the product in the folder, "
          "%.2f s extracting, %.2f s from the last byte to the desktop link; spread of the whole: %.2f to %.2f s"
          % (med["before"], med["extracting"], med["after"], min(rows["ours"]), max(rows["ours"])))
    print("  CPU the installer's process used meanwhile (all its threads; the machine's load does not"
          " stretch it as it does the times): %.2f s" % med["cpu"])
    print("  spread of the ratio: %.3f to %.3fx; of NSIS: %.2f to %.2f s"
          % (min(rows["ratio"]), max(rows["ratio"]), min(rows["nsis"]), max(rows["nsis"])))
    print("  size goal %s, time goal %s" % ("met" if ours_size / nsis_size <= SIZE_GOAL else "missed",
                                           "met" if med["ratio"] <= TIME_GOAL else "missed"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
