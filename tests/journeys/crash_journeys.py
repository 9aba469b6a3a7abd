"""Journeys of a reinstall cut short on the shipping build: killed as the task manager kills, at
moments of its extraction chosen by its progress, then the installer started again; and a reinstall
onto a small drive, refused by the free-space check or failing when the drive fills behind it. Each
time the earlier installation must be there byte for byte (bytes, times, attributes, the uninstall
entry, the links) with nothing of the attempt left over."""

import hashlib
import os
import re
import shutil
import signal
import subprocess
import tempfile
import threading
import time

from journeys import (MENU_FOLDER, SKIPPED, TO_DRIVE_D, check, choose_folder, compare_registry, compare_snapshots,
                      drive_snapshot, registry_snapshot)
from winedriver import wait_until

WINE_DLLS = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows"
JOURNAL = "VXSetup.journal"
LEFT_OVER = (".~vxnew", ".~vxold", JOURNAL)
# The folder of the payload's new files. 7-Zip orders by path and puts programs and libraries in
# a folder of their own: the product's files are replaced first, on both lanes, and the last
# files written are new ones.
FILLER = "addons"
MARK = b"\r\n; reinstalled\r\n"


def pack_reinstall_payload(j, out, filler_mb):
    """Starts packing a payload that reinstalls the product: each of its files with other bytes
    (a line added), and `filler_mb` MB of new files (real Windows libraries, linked, not copied)
    in FILLER. Returns the new files' names with their sizes, and a function that waits
    for the archive."""
    tree = tempfile.mkdtemp(dir=j.out)
    subprocess.run(["7zz", "x", "-bd", "-bso0", "-o" + tree, os.path.join(j.args.dist, "vx.7z")], check=True)
    for top, _, files in os.walk(tree):
        for name in files:
            with open(os.path.join(top, name), "ab") as f:
                f.write(MARK)
    fillers = {}
    sources = iter(sorted(os.path.join(WINE_DLLS, n) for n in os.listdir(WINE_DLLS) if n.endswith(".dll")))
    os.makedirs(os.path.join(tree, FILLER))
    while sum(fillers.values()) < filler_mb * 1000 * 1000:
        src = next(sources)
        os.symlink(src, os.path.join(tree, FILLER, os.path.basename(src)))
        fillers[FILLER + "/" + os.path.basename(src)] = os.path.getsize(src)
    packing = subprocess.Popen(["7zz", "a", "-t7z", "-mx1", "-bd", "-bso0", out, "."], cwd=tree)

    def wait():
        waited = time.time()
        check(packing.wait() == 0, "7zz could not pack the reinstall payload")
        shutil.rmtree(tree)
        print("reinstall payload of %d MB new files: waited %.1f s for its packing" %
              (sum(fillers.values()) // 10**6, time.time() - waited))
    return fillers, wait


def dos_attributes(path):
    """What Wine keeps of a file's attributes: read-only in the mode, hidden and system beside it."""
    try:
        extra = os.getxattr(path, "user.DOSATTRIB")
    except OSError:
        extra = None
    return (os.lstat(path).st_mode & 0o777, extra)


def installation_snapshot(j, kept):
    """Drive C: with the bytes of every file below `kept`, and the attributes of those files."""
    snap = drive_snapshot(j, hash_under=kept)
    for root in kept:
        top = j.prefix.unix_path(root)
        for folder, dirs, files in os.walk(top):
            for name in dirs + files:
                full = os.path.join(folder, name)
                snap["attributes " + os.path.relpath(os.path.realpath(full), j.prefix.drive_c)] = dos_attributes(full)
    return snap


def left_over(folder):
    found = []
    for top, _, files in os.walk(folder):
        found += [os.path.join(top, f) for f in files if f.endswith(LEFT_OVER)]
    return found


def setup_pids(j):
    """The installer's processes, as the kernel knows them."""
    pids = j.prefix.processes("OstrelSetup.exe")
    check(pids, "the installer's process was not found")
    return pids


def install_by_wizard(j, custom_keys=None):
    """The product installed by the wizard (into the folder the picker's `custom_keys` lead to),
    finished by Alt+F4 on the completion page: the entry and the links, the product not started."""
    j.start()
    j.wait_page(0)
    if custom_keys is None:
        j.click("installBtn")
    else:
        j.click("customBtn")
        j.wait_page(1)
        choose_folder(j, custom_keys, "picker")
        j.click("installBtn1")
    j.wait_page(3, timeout=120)
    j.screen.key("alt+F4", wid=j.main_window())
    j.window_gone(10)
    check(j.exit_code() == 0, "installer exit code of the first installation")


def mark_attributes(j, install_dir):
    """Gives files of the installation the attributes a user or a product may set, so that their
    return is seen."""
    for name, flags in (("readme.txt", ["+r", "+h"]), ("sounds\\notify.wav", ["+s"]), ("VXApp.exe", ["+r"])):
        r = j.prefix._run(j.prefix.wine64, ["attrib"] + flags + [install_dir + "\\" + name])
        check(r.returncode == 0, "attrib %s: %s" % (name, r.stdout))


def killed_reinstall(j):
    """A reinstall of a large payload over an installation, killed as the task manager kills
    (nothing of the installer runs after it) early, in the middle and during its last files;
    the installer started again and closed on its first page: the installation as it was."""
    # Packed while the first installation runs, from the payload beside the installer.
    fillers, packed = pack_reinstall_payload(j, os.path.join(j.out, "reinstall.7z"), 64)
    install_by_wizard(j)
    install_dir = j.default_install
    folder = j.prefix.unix_path(install_dir)
    mark_attributes(j, install_dir)
    packed()
    os.replace(os.path.join(j.out, "reinstall.7z"), os.path.join(j.setup_dir, "vx.7z"))
    total = sum(fillers.values())

    def written():
        return sum(os.path.getsize(os.path.join(folder, *rel.split("/"))) for rel in fillers
                   if os.path.exists(os.path.join(folder, *rel.split("/")))) / total

    def backups():
        return sum(1 for top, _, files in os.walk(folder) for f in files if f.endswith(".~vxold"))

    kept = [install_dir, "C:\\users\\%s\\Desktop" % j.prefix.user, MENU_FOLDER]
    before = installation_snapshot(j, kept)
    reg_before = registry_snapshot(j)
    check(any(k.endswith("readme.txt") and v[1] for k, v in before.items() if k.startswith("attributes ")),
          "Wine kept no hidden attribute to compare: %r" % [v for k, v in before.items() if k.endswith("readme.txt")])
    for label, moment in (("early", lambda: backups() > 0), ("middle", lambda: written() >= 0.5),
                          ("last-files", lambda: written() >= 0.9)):
        j.start()
        j.wait_page(0)
        j.click("installBtn")
        clicked = time.time()
        wait_until(moment, 120, "the %s moment of the extraction" % label, interval=0.02)
        # Its process ended from outside, as TerminateProcess ends it: none of its code runs after.
        for pid in setup_pids(j):
            os.kill(pid, signal.SIGKILL)
        state = (time.time() - clicked, 100 * written(), backups(), len(left_over(folder)))
        j.exit_code(10)
        j.window_gone(10)
        print("killed %s, %.1f s after the click: %.0f %% of the new files written, %d backups, %d temporaries "
              "and the journal" % ((label,) + state))
        check(os.path.exists(os.path.join(folder, JOURNAL)), "the killed run left no journal (%s)" % label)
        logged = len(j.log_lines())
        j.start()
        j.wait_page(0)
        j.shot("after-kill-" + label)
        j.screen.key("alt+F4", wid=j.main_window())
        j.window_gone(10)
        check(j.exit_code() == 2, "installer exit code on the first page after the kill (%s)" % label)
        check(not left_over(folder), "left over after the kill (%s): %r" % (label, left_over(folder)))
        compare_snapshots(before, installation_snapshot(j, kept), "the installation killed %s" % label)
        lines = [l for l in j.log_lines()[logged:] if "unfinished run in " + install_dir + " taken back" in l]
        check(lines, "no log line of the recovery (%s): %r" % (label, j.log_lines()[logged:]))
        m = re.search(r"(\d+) items, (\d+) not undone, (\d+) refused", lines[-1])
        check(m and int(m.group(1)) > 0 and m.group(2) == m.group(3) == "0", "the recovery: %r" % lines[-1])
    # Nothing of a killed run reaches the registry (the entry comes after the extraction), and
    # what one left would still be there after the last: compared once. The links were compared
    # byte for byte with the files.
    compare_registry(reg_before, registry_snapshot(j))


def disk_full_reinstall(j):
    """A reinstall onto a small drive. Its new files are written beside the old ones, which stay
    until the run is kept: a drive with room for the difference but not for the whole payload is
    refused before anything is written; one that fills after the check has passed fails on the
    progress page. Either time the box, exit code 4, and the installation as it was."""
    # 12 MiB: the product takes 8 MB of it.
    small = j.mount_small_drive("d", 12)
    if small is None:
        return SKIPPED
    packed = pack_reinstall_payload(j, os.path.join(j.out, "reinstall.7z"), 0)[1]
    install_by_wizard(j, TO_DRIVE_D)
    install_dir = "D:\\Kestvane"
    folder = j.prefix.unix_path(install_dir)
    packed()
    os.replace(os.path.join(j.out, "reinstall.7z"), os.path.join(j.setup_dir, "vx.7z"))
    before = drive_tree(folder)

    # Room for what the reinstall adds to the installation, not for its new files beside the old.
    free = os.statvfs(small).f_bavail * os.statvfs(small).f_frsize
    listing = subprocess.run(["7zz", "l", "-slt", os.path.join(j.setup_dir, "vx.7z")], stdout=subprocess.PIPE,
                             text=True, check=True).stdout
    new_bytes = sum(int(v) for v in re.findall(r"^Size = (\d+)$", listing, re.M))
    old_bytes = sum(v[0] for k, v in before.items() if v[0] != "dir" and k != "VXInstall.rec")
    check(0 < new_bytes - old_bytes < free < new_bytes, "the drive has %d bytes free for %d new bytes over %d old"
          % (free, new_bytes, old_bytes))
    j.start()
    j.wait_page(0)
    j.click("installBtn")
    box = j.failure_box("not-enough-space", buttons=2)
    line = j.failure_logged("not enough space", install_dir)
    needs = int(re.search(r"needs (\d+) bytes", line).group(1))
    check(needs > free, "the check asked for %d bytes with %d free" % (needs, free))
    j.answer_box(box, "cancelBtn")  # "退出"
    j.window_gone(10)
    check(j.exit_code() == 4, "installer exit code after the refused reinstall")
    compare_snapshots(before, drive_tree(folder), "the installation refused a reinstall")

    # Room for all of it: the check passes, and the drive fills during the extraction, the
    # installer held still meanwhile.
    subprocess.run(["mount", "-o", "remount,size=20m", small], check=True)
    j.start()
    j.wait_page(0)
    # The extraction of 8 MB is over in a moment, sooner than the click returns: the installer
    # is held still by a watcher that is looking before the click.
    pids = setup_pids(j)
    journal = os.path.join(folder, JOURNAL)
    journal_seen = threading.Event()

    def hold_at_journal():
        deadline = time.time() + 60
        while not os.path.exists(journal) and time.time() < deadline:
            time.sleep(0.001)
        for pid in pids:
            os.kill(pid, signal.SIGSTOP)
        journal_seen.set()

    watcher = threading.Thread(target=hold_at_journal)
    watcher.start()
    j.click("installBtn")
    watcher.join()
    check(journal_seen.is_set() and os.path.exists(journal), "the reinstall ended before the drive could fill")
    replaced = sum(1 for k, v in before.items() if v[0] != "dir" and k != "VXInstall.rec")
    backups = sum(1 for f in left_over(folder) if f.endswith(".~vxold"))
    check(backups < replaced, "the reinstall had written all %d files before the drive could fill" % replaced)
    print("the drive fills with %d temporaries, backups and the journal of the reinstall there" % len(left_over(folder)))
    filler = os.path.join(small, "filler")
    subprocess.run(["fallocate", "-l", str(os.statvfs(small).f_bavail * os.statvfs(small).f_frsize - 256 * 1024),
                    filler], check=True)
    for pid in pids:
        os.kill(pid, signal.SIGCONT)
    box = j.failure_box("disk-full", buttons=2)
    j.failure_logged("not enough space", under=install_dir)
    j.answer_box(box, "cancelBtn")  # "退出"
    j.window_gone(10)
    check(j.exit_code() == 4, "installer exit code after the drive filled")
    check(not left_over(folder), "left over after the drive filled: %r" % left_over(folder))
    compare_snapshots(before, drive_tree(folder), "the installation on the drive that filled")
    j.expect_entry(install_dir)
    j.expect_links(install_dir, menu=True)


def drive_tree(folder):
    """Every file below `folder` with its bytes, times and attributes, and every folder below it
    (whose times change with what passes through it)."""
    tree = {}
    for top, dirs, files in os.walk(folder):
        for name in dirs:
            tree[os.path.relpath(os.path.join(top, name), folder)] = ("dir", dos_attributes(os.path.join(top, name)))
        for name in files:
            full = os.path.join(top, name)
            st = os.lstat(full)
            with open(full, "rb") as f:
                digest = hashlib.sha1(f.read()).hexdigest()
            tree[os.path.relpath(full, folder)] = (st.st_size, st.st_mtime_ns, dos_attributes(full), digest)
    return tree


JOURNEYS = {
    "killed_reinstall": killed_reinstall,
    "disk_full_reinstall": disk_full_reinstall,
}
