"""The finisher runs from the temporary folder, where any program may leave files: libraries
planted there under system names must never load into it. Copies the finisher into a fresh
folder with such libraries beside it, runs it as the uninstaller would (here with nothing to
wait for and nothing to remove) and fails when one of them left its note.
  planted_libraries.py WINE_RUN FINISHER PLANTED_DLL WORK_DIR"""
import os
import shutil
import subprocess
import sys
import tempfile

PLANTED_NAMES = ("gdiplus.dll", "version.dll")


def main(wine_run, finisher, planted, work):
    # A folder of its own each run: the finisher asks for itself to be deleted at the next
    # restart, and a prefix that still holds such a request from an earlier run would delete the
    # next copy at that path before it starts.
    os.makedirs(work, exist_ok=True)
    work = tempfile.mkdtemp(dir=work)
    copy = os.path.join(work, "OstrelUninstall-1-1.exe")
    shutil.copy(finisher, copy)
    for name in PLANTED_NAMES:
        shutil.copy(planted, os.path.join(work, name))
    # Wine, like Windows for libraries outside its known set, takes a native library from the
    # program's folder first when allowed to: allow it, so that only the finisher's own imports
    # and search rules stand between the planted copies and it.
    env = dict(os.environ, VX_DLLOVERRIDES="%s=n,b" % ",".join(n[:-4] for n in PLANTED_NAMES))
    run = subprocess.run([wine_run, copy, "--finish", "0", "0", "0", "C:\\OstrelNowhere\\Ostrel"],
                         cwd=work, env=env, timeout=120)
    failed = False
    if run.returncode != 0:
        print("the finisher ended with %d" % run.returncode)
        failed = True
    for name in PLANTED_NAMES:
        if os.path.exists(os.path.join(work, name + ".loaded")):
            print("the finisher loaded the planted %s" % name)
            failed = True
    shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    if len(sys.argv) != 5:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
