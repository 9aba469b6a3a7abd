#!/usr/bin/env python3
"""End-to-end journeys: a distribution folder run under Wine as a user would run it, each journey
in a fresh 64-bit prefix, with real pointer clicks and keys at the controls' places, a screenshot
of every page kept, and checks of what happened on disk, in the registry and on screen. What the
build must do there (its program files folder, where its uninstall entry lands, its loader) comes
from builds.py, for the build that made the distribution's installer.

    journeys.py --dist DIST --build BUILD --out OUT [--lnkinfo EXE] [--big-payload 7Z] JOURNEY...
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import time
import traceback

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import builds  # noqa: E402
import skinlayout  # noqa: E402
from winedriver import DriverError, Screen, WinePrefix, wait_until  # noqa: E402

ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
SKIN = os.path.join(ROOT, "skin")
MAIN = skinlayout.layout(os.path.join(SKIN, "VXMainFrame.xml"))
BOX = skinlayout.layout(os.path.join(SKIN, "VXMsgBox.xml"))
PAGE_BACKGROUNDS = [
    os.path.join(SKIN, "pkg_enum3-kstv", "table_bg_install_01.png"),
    os.path.join(SKIN, "Install_and_uninstall", "table_bg_install_02.png"),
    os.path.join(SKIN, "pkg_enum3-kstv", "table_bg_install_03.png"),
    os.path.join(SKIN, "pkg_enum3-kstv", "table_bg_install_04.png"),
]
SETUP_CLASS = "ostrelsetup.exe"
PRODUCT_CLASS = "vxapp.exe"
PAGE_NAMES = ["welcome", "options", "progress", "completion"]
# Patches of the page backgrounds that no control covers, used to tell the pages apart.
PROBE_PATCHES = [(20, 70, 200, 240), (500, 140, 680, 250)]
PRODUCT_CODE = "{5E1A0C47-93B2-4D8F-A6E0-2C7B19D4F350}"
MENU_FOLDER = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Ostrel"
# What a journey returns when this machine cannot run it, and the exit code that tells CTest.
SKIPPED = "skipped"
SKIP_EXIT = 77


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


class Journey:
    def __init__(self, args, name, build):
        self.args = args
        self.name = name
        self.build = build
        # Where this build installs by default, and where its uninstall entry must land.
        self.default_base = build.program_files + "\\Kestvane"
        self.default_install = self.default_base + "\\Kestvane"
        self.uninstall_key = build.uninstall_root + "\\" + PRODUCT_CODE
        self.out = os.path.join(args.out, name)
        shutil.rmtree(self.out, ignore_errors=True)
        os.makedirs(self.out)
        self.prefix = WinePrefix(os.path.join(args.build, "wine"), os.path.join(self.out, "prefix"), build.arch)
        self.screen = Screen(self.prefix.env)
        self.shots = 0
        # The display scale the wizard runs at (LogPixels / 96); every size of the skin times it.
        self.scale = 1.0
        self.proc = None
        self.wid = None
        self.origin = (0, 0)
        # The download folder, "full of other files" as such folders are, named as a Chinese
        # browser names it: nothing on the installer's way may pass through the ANSI code page.
        self.setup_dir = os.path.join(self.prefix.user_dir, "Downloads", "Ostrel 安装包")
        self.setup_windows = "C:\\users\\%s\\Downloads\\Ostrel 安装包" % self.prefix.user
        self.mounts = []
        self.cleanups = []   # run after the prefix stopped: what a journey started besides it
        os.makedirs(self.setup_dir)
        for f in os.listdir(args.dist):
            shutil.copy2(os.path.join(args.dist, f), self.setup_dir)
        with open(os.path.join(self.prefix.user_dir, "Downloads", "holiday.txt"), "w") as f:
            f.write("not ours\n")

    # --- the installer -------------------------------------------------------------------
    def start(self, extra_env=None):
        self.proc = self.prefix.start(os.path.join(self.setup_dir, "OstrelSetup.exe"), cwd=self.setup_dir,
                                      extra_env=extra_env)
        # The first window of that name can still go away as the wizard sets itself up (a
        # BadWindow when asked for its place): wait for one that answers.
        deadline = time.time() + 60
        while True:
            self.wid = self.screen.wait_window("^Ostrel$", max(1, deadline - time.time()), cls=SETUP_CLASS)
            try:
                x, y, w, h = self.screen.geometry(self.wid)
                break
            except DriverError:
                if time.time() > deadline:
                    raise
                time.sleep(0.2)
        W, H = self.S(700), self.S(420)
        check((w, h) == (W, H), "main window is %dx%d, not %dx%d" % (w, h, W, H))
        # Centred on the primary monitor (the whole display here).
        sw, sh = self.screen.display_size()
        check((x, y) == (sw // 2 - W // 2, sh // 2 - H // 2), "main window at %d,%d is not centred" % (x, y))
        self.origin = (x, y)
        time.sleep(1.0)

    def main_window(self):
        """The wizard's window as it is now: Wine may replace the X window behind it while the
        wizard sets itself up, so a key meant for it goes to the one that is shown."""
        for wid in self.screen.find_windows("^Ostrel$", SETUP_CLASS):
            try:
                if self.screen.geometry(wid)[2:] == (self.S(700), self.S(420)):
                    self.wid = wid
                    break
            except DriverError:
                continue
        return self.wid

    def exit_code(self, timeout=60):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the installer did not end within %d s" % timeout)

    def window_gone(self, timeout=10):
        self.screen.wait_window("^Ostrel$", timeout, gone=True, cls=SETUP_CLASS)

    # --- the screen ----------------------------------------------------------------------
    def S(self, length):
        """A length of the skin at the wizard's display scale, rounded as the engine rounds."""
        return int(length * self.scale + 0.5)

    def shot(self, label, box=None):
        self.shots += 1
        path = os.path.join(self.out, "%02d-%s.png" % (self.shots, label))
        if box is None:
            box = (self.origin[0], self.origin[1], self.S(700), self.S(420))
        self.screen.screenshot(path, crop=box)
        return path

    def page(self):
        """Index of the page the main window shows, by its background, or None."""
        path = self.shot("probe")
        shown = Image.open(path).convert("RGB")
        os.remove(path)
        self.shots -= 1
        best, best_score = None, None
        for index, bg_path in enumerate(PAGE_BACKGROUNDS):
            bg = Image.open(bg_path).convert("RGB")
            score = 0
            for (l, t, r, b) in PROBE_PATCHES:
                a = shown.crop((self.S(l), self.S(t), self.S(r), self.S(b))).resize((12, 12))
                e = bg.crop((l, t, r, b)).resize((12, 12))
                score += sum(abs(p - q) for pa, pe in zip(a.getdata(), e.getdata()) for p, q in zip(pa, pe))
            if best_score is None or score < best_score:
                best, best_score = index, score
        per_channel = best_score / (len(PROBE_PATCHES) * 144 * 3)
        return best if per_channel < 24 else None

    def wait_page(self, index, timeout=20):
        wait_until(lambda: self.page() == index, timeout, "the %s page" % PAGE_NAMES[index])
        time.sleep(0.3)
        return self.shot(PAGE_NAMES[index])

    def click(self, name, layout=MAIN, origin=None):
        ox, oy = origin or self.origin
        l, t, r, b = (self.S(v) for v in layout[name].rect)
        self.screen.click(ox + (l + r) // 2, oy + (t + b) // 2)

    # --- the message box -----------------------------------------------------------------
    def box_window(self, timeout=10):
        def find():
            for wid in self.screen.find_windows("^Ostrel$", SETUP_CLASS):
                if wid != self.wid:
                    try:
                        x, y, w, h = self.screen.geometry(wid)
                    except DriverError:
                        continue  # gone meanwhile
                    if (w, h) == (self.S(417), self.S(212)):
                        return (wid, x, y)
            return None
        return wait_until(find, timeout, "the message box")

    def answer_close(self, answer):
        """Press a page's close button and answer the confirmation: ok, cancel or box-close."""
        page = self.page()
        self.click(["closebtn", "closebtn1", "closebtn2", "closebtn3"][page])
        wid, x, y = self.box_window()
        # Horizontally over the main window, vertically over the primary monitor.
        sw, sh = self.screen.display_size()
        check((x, y) == (self.origin[0] + 350 - 208, sh // 2 - 106), "message box at %d,%d" % (x, y))
        self.shot("confirm-%s" % PAGE_NAMES[page], box=(x, y, 417, 212))
        dimmed = self.shot("dimmed-%s" % PAGE_NAMES[page])
        # The main window is disabled while the box runs: its minimise button does nothing (a
        # minimised window here shrinks to a strip and the rest of its place turns black).
        self.click(["minbtn", "minbtn1", "minbtn2", "minbtn3"][page])
        time.sleep(0.5)
        after = self.shot("still-%s" % PAGE_NAMES[page])
        strip = (20, 330, 680, 410)
        before_light = sum(sum(p) for p in Image.open(dimmed).convert("RGB").crop(strip).getdata())
        after_light = sum(sum(p) for p in Image.open(after).convert("RGB").crop(strip).getdata())
        check(after_light > before_light * 0.8, "the disabled main window took the minimise click")
        target = {"ok": "okBtn", "cancel": "cancelBtn", "box-close": "closebtn"}[answer]
        self.click(target, layout=BOX, origin=(x, y))
        wait_until(lambda: wid not in self.screen.find_windows("^Ostrel$", SETUP_CLASS), 10, "the box to close")

    # --- what is on disk and in the registry ---------------------------------------------
    def exists(self, windows_path):
        return os.path.exists(self.prefix.unix_path(windows_path))

    def desktop_link(self):
        return os.path.join(self.prefix.user_dir, "Desktop", "Ostrel.lnk")

    def link_info(self, unix_path):
        windows = "Z:" + unix_path.replace("/", "\\")
        r = self.prefix.run([self.args.lnkinfo, windows])
        check(r.returncode == 0, "lnkinfo could not read %s: %s" % (unix_path, r.stdout))
        return dict(line.split("=", 1) for line in r.stdout.splitlines() if "=" in line)

    @staticmethod
    def names(info, path):
        """The link's target is `path`, as given or in a short form that names that very file."""
        return path.lower() in (info["target"].lower(), info["fulltarget"].lower())

    def expect_links(self, install_dir, menu, desktop=True):
        link = self.desktop_link()
        if not desktop:
            check(not os.path.exists(link), "a desktop link was made though the box was unticked")
        else:
            check(os.path.exists(link), "no Ostrel.lnk on the desktop")
            info = self.link_info(link)
            check(self.names(info, install_dir + "\\VXApp.exe"), "desktop link target %r" % info)
            check(info["workdir"].lower() == install_dir.lower(), "desktop link working folder %r" % info)
            check(info["description"] == "Ostrel", "desktop link description %r" % info)
        folder = self.prefix.unix_path(MENU_FOLDER)
        if not menu:
            check(not os.path.exists(folder), "the Programs-menu folder exists")
            return
        for name, exe in (("Ostrel.lnk", "VXApp.exe"), ("卸载Ostrel.lnk", "VXUnInstall.exe")):
            path = os.path.join(folder, name)
            check(os.path.exists(path), "menu link %s missing" % name)
            info = self.link_info(path)
            check(self.names(info, install_dir + "\\" + exe), "menu link %s: %r" % (name, info))
            check(info["description"] == "Ostrel", "menu link %s description %r" % (name, info))

    def expect_entry(self, install_dir, present=True):
        if self.build.foreign_uninstall_root:
            foreign = self.build.foreign_uninstall_root + "\\" + PRODUCT_CODE
            check(not self.prefix.reg_key_exists(foreign), "an uninstall entry exists in the other registry view")
        if not present:
            check(not self.prefix.reg_key_exists(self.uninstall_key), "an uninstall entry exists")
            return
        rows = {
            "DisplayName": "Ostrel",
            "DisplayIcon": install_dir + "\\VXApp.exe",
            "UninstallString": '"' + install_dir + '\\VXUnInstall.exe"',  # quoted: the folder may hold spaces
            "InstallLocation": install_dir,
            "DisplayVersion": "9.3.3.0",
            "Publisher": "Halvenor",
        }
        entry = self.prefix.reg_strings(self.uninstall_key)
        for value, expected in rows.items():
            got = entry.get(value)
            check(got == expected, "uninstall value %s is %r, not %r" % (value, got, expected))

    def expect_product(self, install_dir):
        folder = self.prefix.unix_path(install_dir)
        for f in ("VXApp.exe", "VXUnInstall.exe"):
            check(os.path.isfile(os.path.join(folder, f)), "%s missing from %s" % (f, install_dir))
        listing = subprocess.run(["7zz", "l", "-slt", os.path.join(self.args.dist, "vx.7z")],
                                 stdout=subprocess.PIPE, text=True, check=True).stdout
        names = [l[7:] for l in listing.splitlines() if l.startswith("Path = ")][1:]
        for n in names:
            check(os.path.exists(os.path.join(folder, *n.split("/"))), "payload member %s not installed" % n)

    def expect_product_running_from(self, install_dir):
        """The product the installer started runs from the folder the files went to: the real
        folder behind the drive, as the kernel sees the program mapped."""
        real = os.path.realpath(os.path.join(self.prefix.unix_path(install_dir), "VXApp.exe"))
        running = wait_until(lambda: self.prefix.mapped_files("VXApp.exe"), 20, "the product's process")
        check(running == {real}, "the product runs from %r, not %r" % (running, real))

    def open_desktop_link(self):
        check(self.prefix.open_with_shell(self.desktop_link()) == 0, "the shell could not open the desktop link")

    def close_product(self):
        for wid in self.screen.find_windows("^Ostrel$", PRODUCT_CLASS):
            self.screen.key("alt+F4", wid=wid)
        wait_until(lambda: not self.screen.find_windows("^Ostrel$", PRODUCT_CLASS), 20, "the product to close")
        wait_until(lambda: not self.prefix.mapped_files("VXApp.exe"), 20, "the product's process to end")

    def map_drive(self, letter, name):
        """A new folder of this journey as drive `letter`; returns its Unix path."""
        folder = os.path.join(self.out, name)
        os.makedirs(folder)
        self.prefix.map_drive(letter, folder)
        return folder

    def mount_small_drive(self, letter, mib):
        """A file system of `mib` MiB as drive `letter`, or None (and why) when this machine lets
        no file system be mounted."""
        folder = os.path.join(self.out, "small")
        os.makedirs(folder)
        r = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%dm,mode=0777" % mib, "tmpfs", folder],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if r.returncode != 0:
            print("cannot mount a small file system here: %s" % r.stdout.strip())
            return None
        self.mounts.append(folder)
        self.prefix.map_drive(letter, folder)
        return folder

    # --- failures ------------------------------------------------------------------------
    def failure_box(self, label, buttons, timeout=60):
        """Waits for the failure box over the main window, keeps its picture, and checks which
        answers it offers: 1 ("退出" alone) or 2 (the way on, then "退出"); never a close button."""
        box = self.box_window(timeout)
        wid, x, y = box
        time.sleep(0.5)
        path = self.shot(label, box=(x, y, 417, 212))
        self.shot(label + "-over-wizard")
        picture = Image.open(path).convert("RGB")
        check(self.button_shown(picture, "cancelBtn"), "the box offers no 退出")
        offered = 1 + self.button_shown(picture, "okBtn")
        check(offered == buttons, "the box offers %d answers, not %d" % (offered, buttons))
        check(not self.button_shown(picture, "closebtn"), "the box has a close button")
        return box

    @staticmethod
    def button_shown(picture, name):
        """A button is shown when its place is not the box's background: the background changes
        slowly downwards, so each column is compared with the pixel just above the button; the
        faint "重试" face still differs at its border and text, the background nowhere."""
        l, t, r, b = BOX[name].rect
        differing = 0
        for x in range(l, r):
            above = picture.getpixel((x, t - 3))
            for y in range(t, b):
                differing += sum(abs(p - q) for p, q in zip(picture.getpixel((x, y)), above)) > 40
        return differing > 0.05 * (r - l) * (b - t)

    def answer_box(self, box, button):
        wid, x, y = box
        self.click(button, layout=BOX, origin=(x, y))
        wait_until(lambda: wid not in self.screen.find_windows("^Ostrel$", SETUP_CLASS), 10, "the box to close")

    def log_lines(self):
        log = os.path.join(self.prefix.user_dir, "AppData", "Local", "Kestvane", "data", "Kestvanelog", "ll.log")
        if not os.path.exists(log):
            return []
        with open(log, "rb") as f:
            return f.read().decode("cp936").splitlines()

    def failure_logged(self, what, path=None, under=None):
        """The log's last failure line names what failed and the path concerned: `path`, or a
        file below the folder `under`."""
        lines = [line for line in self.log_lines() if " install failed: " in line]
        check(lines and (" install failed: " + what + " (") in lines[-1], "no log line for %r: %r" % (what, lines))
        named = lines[-1].rpartition("; path: ")[2]
        check(named == path if path else named.startswith(under + "\\"), "the log line names another path: %r" % lines[-1])
        return lines[-1]

    def finish(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
        self.prefix.stop(keep=False)
        for folder in self.mounts:
            subprocess.run(["umount", folder])
        for cleanup in self.cleanups:
            cleanup()


# --- the journeys ------------------------------------------------------------------------

def quick_install(j):
    j.start()
    j.wait_page(0)
    install_from_welcome(j)


def install_from_welcome(j):
    """The quick install from the welcome page on: install, the progress to 100 %, the last
    page's button, the product started, and everything in its place."""
    check(not j.exists(j.default_base), "opening the wizard created the install folder")
    j.click("installBtn")
    j.shot("progress-started")
    wait_until(lambda: os.path.exists(j.desktop_link()), 60, "the desktop link at 100 %")
    j.shot("progress-100")
    j.wait_page(3)
    j.expect_entry(j.default_install, present=False)  # written only when leaving the last page
    j.click("completeBtn")
    j.window_gone(10)
    app = wait_until(lambda: j.screen.find_windows("^Ostrel$", PRODUCT_CLASS), 30, "the product's window")
    x, y, w, h = j.screen.geometry(app[0])
    j.shot("product", box=(x, y, w, h))
    check(j.exit_code() == 0, "installer exit code")
    j.expect_product(j.default_install)
    j.expect_links(j.default_install, menu=True)
    j.expect_entry(j.default_install)


def custom_install(j):
    chosen = "C:\\Games"
    os.makedirs(j.prefix.unix_path(chosen), exist_ok=True)
    j.start()
    j.wait_page(0)
    j.click("customBtn")
    j.wait_page(1)
    # Typed into the picker's folder tree, which selects the folder as the user types its
    # name; Return confirms. (Wine's picker takes the tree's selection, not the edit box's text.)
    choose_folder(j, ["type:Games"], "folder-picker")
    j.click("installBtn1")
    wait_until(lambda: os.path.exists(j.desktop_link()), 60, "the desktop link at 100 %")
    j.wait_page(3)
    j.click("completeBtn")
    check(j.exit_code() == 0, "installer exit code")
    install_dir = chosen + "\\Kestvane"
    j.expect_product(install_dir)
    j.expect_links(install_dir, menu=True)
    j.expect_entry(install_dir)
    check(not j.exists(j.default_install), "something was installed into the default folder")


def agreement_and_back(j):
    j.start()
    j.wait_page(0)
    j.click("protocalOpt")
    j.shot("agreement-unticked")
    j.click("installBtn")
    j.click("customBtn")
    time.sleep(1.0)
    check(j.page() == 0, "a disabled button changed the page")
    check(not j.exists(j.default_install), "a disabled install button started the installation")
    j.click("protocalOpt")
    j.shot("agreement-ticked")
    j.click("customBtn")
    j.wait_page(1)
    j.click("gobackbtn")
    j.wait_page(0)
    j.screen.key("alt+F4", wid=j.main_window())
    j.window_gone(10)
    check(j.exit_code() == 2, "installer exit code")  # closed before the installation started
    check(not j.exists(j.default_base), "closing on the welcome page left a folder")
    j.expect_entry(j.default_install, present=False)


def close_buttons(j):
    # The skin's close buttons ask first on every page; before the installation "确定" closes at
    # once, as Alt+F4 does, and any other answer keeps the page.
    for page, button, first in ((0, "closebtn", "cancel"), (1, "closebtn1", "box-close")):
        j.start()
        j.wait_page(0)
        if page == 1:
            j.click("customBtn")
            j.wait_page(1)
        j.answer_close(first)
        time.sleep(0.5)
        check(j.proc.poll() is None and j.page() == page, "%r on the %s page did not keep it" % (first, PAGE_NAMES[page]))
        j.answer_close("ok")
        j.window_gone(10)
        check(j.exit_code() == 2, "installer exit code after %s" % button)  # closed before the installation started
        check(not j.exists(j.default_base), "closing on the %s page left a folder" % PAGE_NAMES[page])
    # On the completion page "确定" finishes the installation without starting the product.
    j.start()
    j.wait_page(0)
    j.click("installBtn")
    j.wait_page(3, timeout=60)
    j.answer_close("cancel")
    time.sleep(0.5)
    check(j.proc.poll() is None and j.page() == 3, "\"取消\" on the completion page did not keep it")
    j.expect_entry(j.default_install, present=False)
    j.answer_close("ok")
    j.window_gone(10)
    check(j.exit_code() == 0, "installer exit code")
    j.expect_entry(j.default_install)
    j.expect_links(j.default_install, menu=True)
    check(not j.screen.find_windows(".", PRODUCT_CLASS), "the product was started")


def button_held_while_closing(j):
    """The install button held with the real pointer while Alt+F4 closes the wizard: closing
    lets the button go without a click, so no installation starts behind the closing window."""
    j.start()
    j.wait_page(0)
    ox, oy = j.origin
    cx, cy = MAIN["installBtn"].centre
    j.screen.move(ox + cx, oy + cy)
    time.sleep(0.3)
    j.screen._xdo("mousedown", 1)
    time.sleep(0.3)
    j.shot("install-held")
    j.screen._xdo("key", "alt+F4")
    time.sleep(0.5)
    j.screen._xdo("mouseup", 1)
    j.window_gone(10)
    check(j.exit_code() == 2, "installer exit code")  # closed before the installation started
    check(not j.exists(j.default_base), "an installation started as the window closed")


# --- closing during the extraction --------------------------------------------------------
# What a run may leave behind on drive C: its log and temporary files; and what Wine itself
# keeps up to date there. The registry is compared as `reg export` writes it.
def _volatile(rel, user):
    return (rel.startswith("users/%s/AppData/Local/Kestvane" % user) or
            rel.startswith("users/%s/AppData/Local/Temp" % user) or
            rel.startswith("windows/temp") or rel == "vx-reg-export.reg")


def drive_snapshot(j, hash_under=()):
    """Every folder and file of drive C:, files with size and time, and the bytes' digest for
    files below one of `hash_under` (Windows paths)."""
    import hashlib
    roots = [j.prefix.unix_path(w) for w in hash_under]
    snap = {}
    for top, dirs, files in os.walk(j.prefix.drive_c):
        for name in dirs + files:
            full = os.path.join(top, name)
            rel = os.path.relpath(full, j.prefix.drive_c)
            if _volatile(rel, j.prefix.user):
                continue
            if os.path.islink(full) or os.path.isdir(full):
                snap[rel] = ("dir",) if os.path.isdir(full) else ("link", os.readlink(full))
                continue
            st = os.stat(full)
            digest = None
            if any(full.startswith(r + os.sep) for r in roots):
                h = hashlib.sha1()
                with open(full, "rb") as f:
                    for block in iter(lambda: f.read(1 << 20), b""):
                        h.update(block)
                digest = h.hexdigest()
            snap[rel] = ("file", st.st_size, st.st_mtime_ns, digest)
    return snap


def registry_snapshot(j):
    text = {}
    for key in ("HKLM\\Software", "HKCU\\Software"):
        exported = os.path.join(j.prefix.drive_c, "vx-reg-export.reg")
        for attempt in range(3):  # a prefix just started may still be setting itself up
            r = j.prefix._run(j.prefix.wine64, ["reg", "export", key, "C:\\vx-reg-export.reg", "/y"])
            if r.returncode == 0 and os.path.exists(exported):
                break
            time.sleep(2)
        check(r.returncode == 0, "reg export %s: %s (exit %d)" % (key, r.stdout, r.returncode))
        with open(exported, "rb") as f:
            text[key] = f.read().decode("utf-16").splitlines()
        os.remove(exported)
    return text


def compare_snapshots(before, after, what):
    changed = sorted(k for k in set(before) | set(after) if before.get(k) != after.get(k))
    check(not changed, "%s differs after the cancelled run: %r" % (what, changed[:12]))


# Wine's user32 keeps its own copy of the desktop's parameters here, made by any window.
WINE_OWN_KEYS = ("[HKEY_CURRENT_USER\\Software\\Wine\\Temporary System Parameters",)


def _without_wine_keys(lines):
    kept, skipping = [], False
    for line in lines:
        if line.startswith("["):
            skipping = line.startswith(WINE_OWN_KEYS)
        if not skipping:
            kept.append(line)
    return kept


def compare_registry(before, after):
    import difflib
    for key in before:
        diff = [l for l in difflib.unified_diff(_without_wine_keys(before[key]), _without_wine_keys(after[key]),
                                                lineterm="", n=0)
                if l[:1] in "+-" and not l.startswith(("+++", "---"))]
        check(not diff, "the registry under %s differs after the cancelled run: %r" % (key, diff[:12]))


def payload_sizes(j):
    """The big payload's files and their sizes."""
    listing = subprocess.run(["7zz", "l", "-slt", j.args.big_payload], stdout=subprocess.PIPE, text=True,
                             check=True).stdout
    sizes = {}
    for block in listing.split("\n\n"):
        fields = dict(line.split(" = ", 1) for line in block.splitlines() if " = " in line)
        if "Type" in fields or fields.get("Attributes", "").startswith("D"):
            continue  # the archive itself, or a folder
        if "Path" in fields and "Size" in fields:
            sizes[fields["Path"]] = int(fields["Size"])
    check(sizes, "the big payload lists no files")
    return sizes


def extracted_completely(j, sizes):
    folder = j.prefix.unix_path(j.default_install)
    for rel, size in sizes.items():
        p = os.path.join(folder, *rel.split("/"))
        if os.path.isdir(p):
            continue
        if not os.path.isfile(p) or os.path.getsize(p) != size:
            return False
    return True


def start_big_install(j):
    shutil.copy2(j.args.big_payload, os.path.join(j.setup_dir, "vx.7z"))
    j.start()
    j.wait_page(0)
    j.click("installBtn")


def wait_extracting(j, replacing=False):
    """Until the extraction has written into the folder (with `replacing`, until it is replacing
    files of the earlier installation: their copies are there)."""
    folder = j.prefix.unix_path(j.default_install)

    def going():
        if not os.path.isdir(folder):
            return False
        if not replacing:
            return bool(os.listdir(folder))
        for top, _, files in os.walk(folder):
            if any(".~vxold" in f for f in files):
                return True
        return False
    wait_until(going, 60, "the extraction to be under way")


def close_by(j, route):
    if route == "alt+F4":
        j.screen.key("alt+F4", wid=j.main_window())
    elif route == "taskbar":
        j.screen.request_close(j.main_window())
    elif route == "program":
        # Another program's WM_CLOSE is answered at once; the question waits in the wizard.
        r = j.prefix.run([j.args.closer, "vxmainframe"])
        check(r.returncode == 0, "closewindow ended with %d: %s" % (r.returncode, r.stdout))
        print("WM_CLOSE from another program: %s" % r.stdout.strip())
    else:
        j.click("closebtn2")


def ask_close(j, route, label):
    """Closes by `route` during the extraction: the box must come, over the progress page."""
    close_by(j, route)
    box = j.box_window(10)
    check(j.proc.poll() is None, "the installer ended on %s" % route)
    j.shot(label, box=(box[1], box[2], 417, 212))
    j.shot(label + "-over-wizard")
    return box


def cancel_and_time(j, box, label):
    """Answers "确定"; the page says it is cancelling while the bar goes back; the process ends
    with 5. Prints the time from the answer to the end and what the log says it took."""
    wid, x, y = box
    cx, cy = BOX["okBtn"].centre
    j.screen.move(x + cx, y + cy)
    time.sleep(0.15)
    answered = time.time()
    j.screen._xdo("click", 1)
    # Under Wine without a window manager a window takes 2 s to be withdrawn: the box, then
    # the main window, each wait for it.
    gone_at = None
    frames = 0
    while j.proc.poll() is None and time.time() - answered < 120:
        windows = j.screen.find_windows("^Ostrel$", SETUP_CLASS)
        if gone_at is None and not windows:
            gone_at = time.time()
        if windows and frames < 12:
            frames += 1
            j.shot("%s-cancelling-%02d" % (label, frames))  # "正在取消安装…", the bar going back
        time.sleep(0.05)
    code = j.exit_code(10)
    took = time.time() - answered
    check(code == 5, "installer exit code %r after cancelling" % code)
    lines = [l for l in j.log_lines() if " install cancelled: " in l]
    check(lines, "no log line for the cancel")
    m = re.search(r"ended (\d+) ms after the answer, (\d+) items taken back in (\d+) ms", lines[-1])
    check(m, "the cancel log line is %r" % lines[-1])
    ended, items, undo = (int(v) for v in m.groups())
    print("cancel time (%s): %.2f s from the answer to the exit (window gone after %s); the installer: ended %d ms "
          "after the answer, %d items taken back in %d ms, so %d ms without the deletion" %
          (label, took, "%.2f s" % (gone_at - answered) if gone_at else "-", ended, items, undo, ended - undo))
    j.window_gone(10)


def cancel_fresh_install(j):
    """A fresh installation cancelled, mid-extraction and once the extraction has ended while the
    box was open: drive C: and the registry are as before the run."""
    shutil.copy2(j.args.big_payload, os.path.join(j.setup_dir, "vx.7z"))
    drive_before = drive_snapshot(j)
    reg_before = registry_snapshot(j)
    sizes = payload_sizes(j)
    for route, hold in (("alt+F4", False), ("program", False), ("taskbar", True)):
        start_big_install(j)
        wait_extracting(j)
        box = ask_close(j, route, "confirm-" + route)
        if hold:
            # The extraction ends while the box is open: the result waits for the answer.
            wait_until(lambda: extracted_completely(j, sizes), 300, "the extraction to end behind the box")
            time.sleep(3)
            check(not os.path.exists(j.desktop_link()), "the completion went on behind the box")
            check(j.box_window(2)[1:] == box[1:], "the box went away by itself")
            j.shot("ended-behind-box")
        cancel_and_time(j, box, route + ("-after-the-end" if hold else ""))
        check(not os.path.exists(j.desktop_link()), "a desktop link was made")
        compare_snapshots(drive_before, drive_snapshot(j), "drive C:")
        compare_registry(reg_before, registry_snapshot(j))


def close_routes_and_reinstall(j):
    """Every close route during the extraction asks; "取消" goes on, also when the extraction ends
    while the box is open; Alt+F4 on the completion page finishes without starting the product.
    Then a reinstall over that installation, cancelled: the installation is as it was."""
    sizes = payload_sizes(j)
    start_big_install(j)
    wait_extracting(j)
    for route in ("alt+F4", "close-button"):
        box = ask_close(j, route, "confirm-" + route)
        j.answer_box(box, "cancelBtn")
        check(j.proc.poll() is None, "the installer ended after 取消")
        time.sleep(0.5)
        check(not extracted_completely(j, sizes), "the extraction ended too soon for the next route")
    box = ask_close(j, "taskbar", "confirm-taskbar")
    wait_until(lambda: extracted_completely(j, sizes), 300, "the extraction to end behind the box")
    time.sleep(3)
    check(not os.path.exists(j.desktop_link()), "the completion went on behind the box")
    j.shot("ended-behind-box")
    j.answer_box(box, "cancelBtn")
    j.wait_page(3, timeout=30)
    j.screen.key("alt+F4", wid=j.main_window())
    j.window_gone(10)
    check(j.exit_code() == 0, "installer exit code after Alt+F4 on the completion page")
    j.expect_entry(j.default_install)
    j.expect_links(j.default_install, menu=True)
    check(not j.screen.find_windows(".", PRODUCT_CLASS), "the product was started")

    # The reinstall, cancelled while it replaces files.
    kept = [j.default_install, "C:\\users\\%s\\Desktop" % j.prefix.user, MENU_FOLDER]
    drive_before = drive_snapshot(j, hash_under=kept)
    reg_before = registry_snapshot(j)
    start_big_install(j)
    wait_extracting(j, replacing=True)
    box = ask_close(j, "close-button", "confirm-reinstall")
    cancel_and_time(j, box, "reinstall")
    compare_snapshots(drive_before, drive_snapshot(j, hash_under=kept), "drive C: (byte for byte under the installation)")
    compare_registry(reg_before, registry_snapshot(j))
    j.expect_entry(j.default_install)
    j.expect_links(j.default_install, menu=True)


def choose_folder(j, keys, label):
    """Opens the folder picker of the options page, walks its tree with `keys` (key names, or
    "type:TEXT" to type the start of an item's name) and confirms with Return."""
    j.click("modifyBtn")
    wizard = j.main_window()
    picker = wait_until(lambda: [w for w in j.screen.find_windows(".", SETUP_CLASS) if w != wizard and
                                 j.screen.geometry(w)[2] > 200], 20, "the folder picker")[0]
    x, y, w, h = j.screen.geometry(picker)
    time.sleep(0.5)
    j.screen.move(x + w // 2, y + 20)  # keys go to the window under the pointer (its title text)
    for k in keys:
        if k.startswith("type:"):
            j.screen.type_text(k[5:])
        else:
            j.screen.key(k, wid=picker)
        time.sleep(0.3)
    j.shot(label, box=(x, y, w, h))
    j.screen.key("Return", wid=picker)
    wait_until(lambda: picker not in j.screen.find_windows(".", SETUP_CLASS), 30, "the picker to close")
    time.sleep(0.5)
    j.shot(label + "-chosen")
    check(j.page() == 1, "the options page is not shown after the picker")


# The picker opens on the nearest existing folder of the current choice; for the default one
# that is the program files folder, just below C:. Up to C:, fold it, and down to drive D:.
TO_DRIVE_D = ["Left", "Left", "Down"]


def finish_and_check(j, install_dir, desktop=True):
    """From the completion page on: the product started, and everything pointing at install_dir."""
    j.wait_page(3, timeout=120)
    j.click("completeBtn")
    j.window_gone(10)
    app = wait_until(lambda: j.screen.find_windows("^Ostrel$", PRODUCT_CLASS), 30, "the product's window")
    x, y, w, h = j.screen.geometry(app[0])
    j.shot("product", box=(x, y, w, h))
    check(j.exit_code() == 0, "installer exit code")
    j.expect_product(install_dir)
    j.expect_links(install_dir, menu=True, desktop=desktop)
    j.expect_entry(install_dir)
    j.expect_product_running_from(install_dir)


def unicode_folders(j):
    # Drive D: is a folder of this journey holding a folder of Chinese names and one of
    # full-width letters: the ANSI code page (1252 here) has no Chinese, and maps "Ｇａｍｅｓ" to
    # "Games". The installer itself runs from a Chinese-named download folder (every journey does).
    drive = j.map_drive("d", "drive-d")
    os.makedirs(os.path.join(drive, "安装", "软件"))
    os.makedirs(os.path.join(drive, "Ｇａｍｅｓ"))
    # The tree lists "Ｇａｍｅｓ" before "安装". Once Ostrel is installed under D:\安装\软件, the
    # options page offers that folder and the picker opens on it: up to "安装", then the folder
    # listed before it.
    for chosen, keys in (("D:\\安装\\软件", TO_DRIVE_D + ["Right", "Down", "Down", "Right", "Down"]),
                         ("D:\\Ｇａｍｅｓ", ["Left", "Up"])):
        j.start()
        j.wait_page(0)
        j.click("customBtn")
        j.wait_page(1)
        choose_folder(j, keys, "picker")
        j.click("installBtn1")
        finish_and_check(j, chosen + "\\Kestvane")
        j.close_product()
        # Started again as the user does, from the desktop link through the shell.
        j.open_desktop_link()
        wait_until(lambda: j.screen.find_windows("^Ostrel$", PRODUCT_CLASS), 30, "the product's window")
        j.expect_product_running_from(chosen + "\\Kestvane")
        j.close_product()
    check(sorted(os.listdir(drive)) == sorted(["安装", "Ｇａｍｅｓ"]), "other folders on D: %r" % os.listdir(drive))
    # The second installation, into another folder, took the first one away with it.
    check(os.listdir(os.path.join(drive, "安装", "软件")) == [], "left of the first installation: %r"
          % os.listdir(os.path.join(drive, "安装", "软件")))
    left = [n for _, _, names in os.walk(drive) for n in names if n.endswith((".~vxold", ".~vxnew"))]
    check(not left, "backups left over: %r" % left)


def missing_payload(j):
    os.remove(os.path.join(j.setup_dir, "vx.7z"))
    j.start()
    j.wait_page(0)
    j.click("installBtn")
    box = j.failure_box("payload-missing", buttons=1)
    check(not j.exists(j.default_base), "a folder was made for a payload that is not there")
    j.answer_box(box, "cancelBtn")
    j.window_gone(10)
    check(j.exit_code() == 4, "installer exit code")
    j.failure_logged("payload missing", j.setup_windows + "\\vx.7z")


def damaged_payload(j):
    archive = os.path.join(j.setup_dir, "vx.7z")
    with open(archive, "rb") as f:
        good = f.read()
    # Cut short, the archive has lost its headers; with a byte changed in its packed data the
    # damage shows only during the extraction, once the folder is made and files are written.
    changed = bytearray(good)
    changed[len(good) // 3] ^= 0x55
    for label, data in (("cut", good[:len(good) // 2]), ("changed", bytes(changed))):
        with open(archive, "wb") as f:
            f.write(data)
        j.start()
        j.wait_page(0)
        j.click("installBtn")
        box = j.failure_box("payload-" + label, buttons=1)
        j.answer_box(box, "cancelBtn")
        j.window_gone(10)
        check(j.exit_code() == 4, "installer exit code with a %s payload" % label)
        if label == "cut":
            j.failure_logged("payload damaged", j.setup_windows + "\\vx.7z")
            check(not j.exists(j.default_base), "a folder was made for a payload without headers")
        else:  # the file being written when the damage showed
            j.failure_logged("payload damaged", under=j.default_install)
    check(not j.screen.find_windows(".", PRODUCT_CLASS), "the product was started")
    check(not os.path.exists(j.desktop_link()), "a desktop link was made")
    j.expect_entry(j.default_install, present=False)


def library_missing(j):
    library = os.path.join(j.setup_dir, "7zCore.dll")
    os.remove(library)
    for label in ("missing", "damaged"):
        j.start()
        j.wait_page(0)
        j.click("installBtn")
        box = j.failure_box("library-" + label, buttons=1)
        j.answer_box(box, "cancelBtn")
        j.window_gone(10)
        check(j.exit_code() == 4, "installer exit code with the library %s" % label)
        j.failure_logged("extraction library unusable", j.setup_windows + "\\7zCore.dll")
        check(not j.exists(j.default_base), "a folder was made without the library")
        with open(library, "wb") as f:  # the second time: a file of that name that is no library
            f.write(b"MZ" + b"\0" * 4094)


def not_enough_space(j):
    small = j.mount_small_drive("d", 4)  # 4 MiB; the product needs more than 5
    if small is None:
        return SKIPPED
    j.start()
    j.wait_page(0)
    j.click("customBtn")
    j.wait_page(1)
    choose_folder(j, TO_DRIVE_D, "picker-small-drive")
    j.click("installBtn1")
    box = j.failure_box("not-enough-space", buttons=2)
    line = j.failure_logged("not enough space", "D:\\Kestvane")
    check(re.search(r"needs \d+ bytes, \d+ free", line), "the log line has no sizes: %r" % line)
    # The failed attempt took back the folder it had made; the box is still open.
    check(os.listdir(small) == [], "the failed attempt left %r on the small drive" % os.listdir(small))
    j.answer_box(box, "okBtn")  # "重新选择"
    j.wait_page(1)
    # Another drive: C:\Games, from the picker that now opens on D:\.
    os.makedirs(j.prefix.unix_path("C:\\Games"))
    choose_folder(j, ["Up", "Right", "type:Games"], "picker-other-drive")
    j.click("installBtn1")
    finish_and_check(j, "C:\\Games\\Kestvane")
    j.close_product()
    check(os.listdir(small) == [], "the folder made on the small drive stayed: %r" % os.listdir(small))


def file_in_use(j):
    # An earlier installation whose program is held open without sharing, as while it runs.
    folder = j.prefix.unix_path(j.default_install)
    os.makedirs(folder)
    subprocess.run(["7zz", "e", "-y", "-bso0", "-o" + folder, os.path.join(j.args.dist, "vx.7z"), "VXApp.exe"],
                   check=True)
    held = j.default_install + "\\VXApp.exe"
    flag = os.path.join(j.out, "release")
    holder = j.prefix.start(j.args.holder, [held, "Z:" + flag.replace("/", "\\")])
    wait_until(lambda: os.path.exists(flag + ".held") or holder.poll() is not None, 30, "the file to be held")
    check(holder.poll() is None, "the holder could not open %s" % held)
    j.start()
    j.wait_page(0)
    j.click("installBtn")
    box = j.failure_box("file-in-use", buttons=2)
    j.failure_logged("file in use", held)
    open(flag, "w").close()  # the product is closed
    check(holder.wait(30) == 0, "the holder did not let go")
    j.answer_box(box, "okBtn")  # "重试"
    finish_and_check(j, j.default_install)


def desktop_unticked(j):
    j.start()
    j.wait_page(0)
    j.click("customBtn")
    j.wait_page(1)
    j.click("desktopShortCutOpt")
    j.shot("desktop-unticked")
    j.click("installBtn1")
    finish_and_check(j, j.default_install, desktop=False)


def unwritable_desktop(j):
    desktop = os.path.join(j.prefix.user_dir, "Desktop")
    shutil.rmtree(desktop)
    with open(desktop, "w") as f:  # a file where the folder should be: nothing can be saved there
        f.write("")
    j.start()
    j.wait_page(0)
    j.click("installBtn")
    j.wait_page(3, timeout=60)
    log = os.path.join(j.prefix.user_dir, "AppData", "Local", "Kestvane", "data", "Kestvanelog", "ll.log")
    check(os.path.exists(log), "no log file")
    lines = open(log, "rb").read().decode("cp936").splitlines()
    check(any(l.endswith("CreateShortcut error.") and "CVXInstallPage2::OnProgChanged" in l for l in lines),
          "the log has no CreateShortcut error line: %r" % lines)
    j.click("completeBtn")
    check(j.exit_code() == 0, "installer exit code")
    j.expect_entry(j.default_install)


def planted_library(j):
    # Wine, like Windows for libraries outside its known set, would take a native library from
    # the program's folder first when allowed to: allow it, so that only our search rules stand
    # between the planted copy and the installer.
    names = ("msimg32", "oleacc")
    planted = [os.path.join(j.setup_dir, name + ".dll") for name in names]
    for path in planted:
        shutil.copy2(j.args.planted, path)
    j.start(extra_env={"WINEDLLOVERRIDES": j.prefix.env["WINEDLLOVERRIDES"] +
                       "".join(";%s=n,b" % name for name in names)})
    j.wait_page(0)
    j.click("protocalOpt")  # repaints go through the blending functions the engine resolves
    j.click("protocalOpt")
    # A screen reader asks for the window's accessible object, which the engine makes with oleacc.
    read = j.prefix.run([j.args.acctree, "--class", "vxmainframe"], timeout=60)
    check("push button" in read.stdout, "the wizard's accessible tree was not read: %s" % read.stdout[-300:])
    j.click("customBtn")
    j.wait_page(1)
    j.screen.key("alt+F4", wid=j.main_window())
    j.window_gone(10)
    check(j.exit_code() == 2, "installer exit code")
    for path in planted:
        check(not os.path.exists(path + ".loaded"), "the installer loaded the %s planted beside it" % os.path.basename(path))


def skin_folder_fallback(j):
    # Without the skin resource the installer reads the "skin" folder beside it ...
    exe = os.path.join(j.setup_dir, "OstrelSetup.exe")
    shutil.copy2(j.args.no_skin, exe)
    shutil.copytree(j.args.skin_dir, os.path.join(j.setup_dir, "skin"),
                    ignore=shutil.ignore_patterns("tests", "tools", "CMakeLists.txt", "*.md"))
    j.start()
    j.wait_page(0)
    j.screen.key("alt+F4", wid=j.main_window())
    j.window_gone(10)
    check(j.exit_code() == 2, "installer exit code with the skin folder")
    # ... and without that folder it says which skin file it could not load and ends with 1.
    shutil.rmtree(os.path.join(j.setup_dir, "skin"))
    j.proc = j.prefix.start(exe, cwd=j.setup_dir)
    box = j.screen.wait_window("^Lomar$", 30, cls=SETUP_CLASS)
    x, y, w, h = j.screen.geometry(box)
    j.shot("load-failure", box=(x, y, w, h))
    check(not j.screen.find_windows("^Ostrel$", SETUP_CLASS), "the wizard showed without a skin")
    j.screen.key("Return", wid=box)
    check(j.exit_code() == 1, "installer exit code without a skin")


JOURNEYS = {
    "skin_folder_fallback": skin_folder_fallback,
    "planted_library": planted_library,
    "quick_install": quick_install,
    "custom_install": custom_install,
    "agreement_and_back": agreement_and_back,
    "close_buttons": close_buttons,
    "button_held_while_closing": button_held_while_closing,
    "cancel_fresh_install": cancel_fresh_install,
    "close_routes_and_reinstall": close_routes_and_reinstall,
    "missing_payload": missing_payload,
    "unwritable_desktop": unwritable_desktop,
    "unicode_folders": unicode_folders,
    "damaged_payload": damaged_payload,
    "library_missing": library_missing,
    "not_enough_space": not_enough_space,
    "file_in_use": file_in_use,
    "desktop_unticked": desktop_unticked,
}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dist", required=True)
    ap.add_argument("--build", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--lnkinfo")
    ap.add_argument("--big-payload")
    ap.add_argument("--planted")
    ap.add_argument("--no-skin")
    ap.add_argument("--skin-dir")
    ap.add_argument("--holder")
    ap.add_argument("--closer")
    ap.add_argument("--acctree")
    ap.add_argument("journeys", nargs="*")
    args = ap.parse_args()
    # The uninstaller's journeys build on this module's helpers: they import it under its name.
    sys.modules.setdefault("journeys", sys.modules[__name__])
    import uninstall_journeys
    import dpi_journeys
    JOURNEYS.update(uninstall_journeys.JOURNEYS)
    import keyboard_journeys
    JOURNEYS.update(keyboard_journeys.JOURNEYS)
    JOURNEYS.update(dpi_journeys.JOURNEYS)
    import crash_journeys
    JOURNEYS.update(crash_journeys.JOURNEYS)
    names = args.journeys or list(JOURNEYS)
    build = builds.of_program(os.path.join(args.dist, "OstrelSetup.exe"))
    print("the %s build%s" % (build.arch, ", under WOW64" if build.wow64 else ""))
    failed = []
    skipped = []
    for name in names:
        j = Journey(args, name, build)
        start = time.time()
        try:
            if JOURNEYS[name](j) is SKIPPED:
                skipped.append(name)
                print("SKIP %s" % name)
            else:
                print("PASS %s (%.1f s)" % (name, time.time() - start))
        except (Failure, DriverError, AssertionError, subprocess.CalledProcessError) as e:
            failed.append(name)
            try:
                j.shot("failure")
            except Exception:
                pass
            print("FAIL %s: %s" % (name, e))
            traceback.print_exc()
        finally:
            j.finish()
    print("%d passed, %d skipped, %d failed" % (len(names) - len(failed) - len(skipped), len(skipped), len(failed)))
    if failed:
        return 1
    return SKIP_EXIT if skipped and len(skipped) == len(names) else 0


if __name__ == "__main__":
    sys.exit(main())
