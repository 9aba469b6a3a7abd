"""Journeys of the uninstaller, VXUnInstall.exe, on the shipping build: installed by the real
installer, started as users start it (the list of programs' "UninstallString", the Programs-menu
link), driven by real clicks, and checked on disk, in the registry and on screen."""

import os
import re
import shutil
import subprocess
import time
import zlib

from PIL import Image, ImageChops

import skinlayout
from journeys import BOX, MENU_FOLDER, PRODUCT_CLASS, PRODUCT_CODE, SKIN, Failure, check, quick_install
from winedriver import DriverError, wait_until

UNINSTALL = skinlayout.layout(os.path.join(SKIN, "VXUnInstall.xml"))
UNINSTALL_CLASS = "vxuninstall.exe"
PAGES = [os.path.join(SKIN, "pkg_enum3-kstv", "table_bg_uninstall_0%d.png" % n) for n in (1, 2, 3)]
RECORD = "VXInstall.rec"
USER_MENU = "AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"


def geometry(j, wid):
    """A window's place and size, or None when it went away meanwhile (windows come and go while
    a program starts)."""
    try:
        return j.screen.geometry(wid)
    except DriverError:
        return None


def window_of_size(j, size):
    for wid in j.screen.find_windows("^Ostrel$", UNINSTALL_CLASS):
        g = geometry(j, wid)
        if g and g[2:] == size:
            return wid, g[0], g[1]
    return None


class Uninstaller:
    """One run of the uninstaller: its window, its boxes, its exit code."""

    def __init__(self, j, exe_windows_path):
        self.j = j
        # As the list of programs starts it: the command line alone, from a folder of its own.
        self.proc = j.prefix.start(j.prefix.unix_path(exe_windows_path), cwd=j.prefix.drive_c)
        # The window asks at once: find it among the box and itself by its size.
        # Wine makes a window's X window again when it turns layered, and the first one may be seen
        # before the window is placed: wait for the window centred on the screen.
        sw, sh = j.screen.display_size()
        centred = (sw // 2 - 350, sh // 2 - 210)
        found = wait_until(lambda: (lambda w: w if w and w[1:] == centred else None)(window_of_size(j, (700, 420))),
                           60, "the uninstaller's window, 700x420 and centred")
        self.wid = found[0]
        self.origin = centred
        self.last_box = None  # the face of the box this run showed last

    def window(self):
        """The window as it is now: the X window first found may still be the one Wine replaces
        when the window turns layered, so a key meant for it goes to the one that is shown."""
        found = window_of_size(self.j, (700, 420))
        if found and found[1:] == self.origin:
            self.wid = found[0]
        return self.wid

    def shot(self, label):
        return self.j.shot("uninstall-" + label, box=(self.origin[0], self.origin[1], 700, 420))

    def _box_face(self, box):
        path = self.j.shot("probe", box=(box[1], box[2], 417, 212))
        face = Image.open(path).convert("RGB")
        face.load()
        os.remove(path)
        self.j.shots -= 1
        return face

    def box(self, label, timeout=20):
        """The next box, once it shows its own face: a box that follows another at the same place
        shows the pixels of the one before until it has painted."""
        def painted():
            box = window_of_size(self.j, (417, 212))
            if not box:
                return None
            first = self._box_face(box)
            time.sleep(0.3)
            face = self._box_face(box)
            if ImageChops.difference(first, face).getbbox() is not None:
                return None  # still changing
            if self.last_box is not None and ImageChops.difference(self.last_box, face).getbbox() is None:
                return None  # the box before, not yet painted over
            return box
        box = wait_until(painted, timeout, "the uninstaller's box")
        picture = Image.open(self.j.shot("uninstall-" + label, box=(box[1], box[2], 417, 212))).convert("RGB")
        self.last_box = picture
        return box, picture

    def answer(self, box, button):
        wid, x, y = box
        self.j.click(button, layout=BOX, origin=(x, y))
        wait_until(lambda: wid not in self.j.screen.find_windows("^Ostrel$", UNINSTALL_CLASS), 10,
                   "the box to close")

    def page(self, dimmed=False):
        """The page shown, by its background; `dimmed`: under the shade a box puts over the window."""
        path = self.shot("probe")
        shown = Image.open(path).convert("RGB")
        os.remove(path)
        self.j.shots -= 1
        scores = []
        for bg in PAGES:
            want = Image.open(bg).convert("RGB")
            if dimmed:
                want = want.point(lambda v: v * (255 - 0x8F) // 255)
            score = 0
            for (l, t, r, b) in ((20, 300, 200, 330), (500, 60, 680, 130)):
                a = shown.crop((l, t, r, b)).resize((12, 12))
                e = want.crop((l, t, r, b)).resize((12, 12))
                score += sum(abs(p - q) for pa, pe in zip(a.getdata(), e.getdata()) for p, q in zip(pa, pe))
            scores.append(score / (2 * 144 * 3))
        best = min(range(len(scores)), key=lambda i: scores[i])
        return best if scores[best] < 24 else None

    def wait_done_page(self, timeout=60):
        wait_until(lambda: self.page() == 2, timeout, "the done page")
        time.sleep(0.3)
        return self.shot("done")

    def exit_code(self, timeout=60):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the uninstaller did not end within %d s" % timeout)

    def finish(self):
        """The done page's button; the uninstaller ends with 0."""
        self.j.click("finishBtn", layout=UNINSTALL, origin=self.origin)
        check(self.exit_code() == 0, "uninstaller exit code after removing")


BOX_IMAGES = {"okBtn": "vx_appended/popup/btn_delete.png", "cancelBtn": "vx_appended/popup/btn_cancel.png",
              "closebtn": "image15/icon_public_close.png"}


def offered(picture):
    """The box's buttons on screen: a button's place looks more like its image drawn over the box's
    background than like the background alone (the 确定删除 face is faint, so no plain threshold)."""
    back = Image.open(os.path.join(SKIN, "vx_appended", "popup", "icon_bg_pop_up_prompt.png")).convert("RGBA")
    shown = set()
    for name, image in BOX_IMAGES.items():
        l, t, r, b = BOX[name].rect
        plain = back.crop((l, t, r, b))
        drawn = plain.copy()
        drawn.alpha_composite(Image.open(os.path.join(SKIN, *image.split("/"))).convert("RGBA"))
        face = picture.crop((l, t, r, b))

        def distance(other):
            return sum(abs(x - y) for p, q in zip(face.getdata(), other.convert("RGB").getdata()) for x, y in zip(p, q))
        if distance(drawn) < distance(plain):
            shown.add(name)
    return shown


# --- what an installation leaves, and taking it apart by hand ----------------------------

def install(j):
    """The quick installation, checked as its own journey checks it; the product runs after it."""
    quick_install(j)
    return j.default_install


def payload_names(j):
    listing = subprocess.run(["7zz", "l", "-slt", os.path.join(j.args.dist, "vx.7z")],
                             stdout=subprocess.PIPE, text=True, check=True).stdout
    return [l[7:] for l in listing.splitlines() if l.startswith("Path = ")][1:]


def tree(root, skip=()):
    """Every file and folder below root, relative, with file sizes: what a comparison sees."""
    out = {}

    def skipped(rel):
        return any(rel == s or rel.startswith(s + os.sep) for s in skip)

    for dirpath, dirnames, names in os.walk(root):
        rel = os.path.relpath(dirpath, root)
        if skipped(rel):
            dirnames[:] = []
            continue
        # A skipped folder is left out whole, itself too: the installer's log folder appears
        # with the first line it writes, and a successful run writes one as well.
        dirnames[:] = [d for d in dirnames if not skipped(os.path.normpath(os.path.join(rel, d)))]
        for d in dirnames:
            out[os.path.normpath(os.path.join(rel, d))] = "dir"
        for n in names:
            p = os.path.join(dirpath, n)
            out[os.path.normpath(os.path.join(rel, n))] = os.path.getsize(p) if not os.path.islink(p) else "link"
    return out


def temp_copies(j):
    temp = os.path.join(j.prefix.user_dir, "AppData", "Local", "Temp")
    return [n for n in os.listdir(temp) if n.startswith("OstrelUninstall-")] if os.path.isdir(temp) else []


def wait_self_removed(j, install_dir):
    """The finisher ends after the uninstaller: its program goes, then the copy in the temporary folder."""
    program = j.prefix.unix_path(install_dir + "\\VXUnInstall.exe")
    wait_until(lambda: not os.path.exists(program), 30, "VXUnInstall.exe to be removed")
    wait_until(lambda: not temp_copies(j), 30, "the temporary copy to be removed")


def expect_removed(j, install_dir, entry_key, keep=()):
    """Everything of the product gone, but the folders in `keep` (they hold the user's files)."""
    folder = j.prefix.unix_path(install_dir)
    for n in payload_names(j):
        check(n in keep or not os.path.exists(os.path.join(folder, *n.split("/"))), "payload member %s stayed" % n)
    check(not os.path.exists(os.path.join(folder, RECORD)), "the install record stayed")
    check(not os.path.exists(j.desktop_link()), "the desktop link stayed")
    check(not os.path.exists(j.prefix.unix_path(MENU_FOLDER)), "the Programs-menu folder stayed")
    check(not j.prefix.reg_key_exists(entry_key), "the uninstall entry stayed: " + entry_key)


def write_record(path, body_lines):
    body = "".join(line + "\n" for line in body_lines).encode("utf-8")
    with open(path, "wb") as f:
        f.write(body + b"crc %08X\n" % zlib.crc32(body))


def read_record(path):
    with open(path, "rb") as f:
        lines = f.read().decode("utf-8").split("\n")
    check(lines[0] == "VXREC 1" and lines[-2].startswith("crc "), "the install record's form: %r" % lines[:2])
    return lines[:-2]


def reg_export(j, key):
    """The lines of a registry export (UTF-16 file), or [] when the key is missing."""
    out = os.path.join(j.prefix.drive_c, "vx-snap.reg")
    r = j.prefix._run(j.prefix.wine64, ["reg", "export", key, "C:\\vx-snap.reg", "/y"])
    if r.returncode != 0 or not os.path.exists(out):
        return []
    with open(out, "rb") as f:
        text = f.read().decode("utf-16")
    os.remove(out)
    return text.splitlines()


# Keys Wine itself rewrites while programs run (window placement, caches of the shell, the time
# a session started); nothing of ours lives there.
VOLATILE_KEYS = re.compile(r"^\[HKEY_CURRENT_USER\\Software\\(Wine|Microsoft\\Windows\\CurrentVersion\\Explorer)"
                           r"|^\[HKEY_LOCAL_MACHINE\\Software\\(Wow6432Node\\)?Microsoft\\Windows NT\\CurrentVersion\\"
                           r"(Perflib|ProfileList)|\\Volatile Environment\]", re.I)


def registry_snapshot(j):
    keys = {}
    for root in ("HKLM\\Software", "HKCU\\Software"):
        current = None
        for line in reg_export(j, root):
            if line.startswith("["):
                current = None if VOLATILE_KEYS.search(line) else line
                if current:
                    keys[current] = set()
            elif current and line.strip() and not line.startswith("Windows Registry"):
                keys[current].add(line)
    return keys


def snapshot(j):
    skip = [os.path.join("users", j.prefix.user, "AppData", "Local", "Temp"), os.path.join("windows", "temp"),
            os.path.join("users", j.prefix.user, "AppData", "Local", "Kestvane")]  # the installer's log
    return tree(j.prefix.drive_c, skip), registry_snapshot(j)


def compare(before, after, what):
    added = sorted(set(after) - set(before))
    removed = sorted(set(before) - set(after))
    changed = sorted(k for k in set(before) & set(after) if before[k] != after[k])
    check(not added and not removed and not changed,
          "%s differs: added %s, removed %s, changed %s" % (what, added[:8], removed[:8], changed[:8]))


# --- the journeys ------------------------------------------------------------------------

def uninstall_from_program_list(j):
    """Everything the installation added is gone again: drive C: and the registry as before."""
    before = snapshot(j)
    install_dir = install(j)
    j.close_product()
    # The comparison sees what an installation adds.
    installed = snapshot(j)
    check(any(k.lower().endswith("vxapp.exe") for k in set(installed[0]) - set(before[0])), "drive C: shows no install")
    check(any(PRODUCT_CODE in k for k in set(installed[1]) - set(before[1])), "the registry shows no entry")
    command = j.prefix.reg_query(j.uninstall_key, "UninstallString")
    m = re.match(r'^"([^"]+)"$', command or "")
    check(m, "UninstallString %r is not one quoted program" % command)
    u = Uninstaller(j, m.group(1))
    box, picture = u.box("confirm")
    u.shot("confirm-over-start-page")
    check(offered(picture) == {"okBtn", "cancelBtn", "closebtn"}, "the confirmation offers %s" % offered(picture))
    u.answer(box, "okBtn")
    u.wait_done_page()
    u.finish()
    wait_self_removed(j, install_dir)
    check(not temp_copies(j), "a copy of the uninstaller stayed in the temporary folder")
    check(not os.path.exists(j.prefix.unix_path(j.default_base)), "the folders the installer made stayed")
    after = snapshot(j)
    compare(before[0], after[0], "drive C:")
    compare(before[1], after[1], "the registry")


def uninstall_from_menu_link(j):
    """Through 卸载Ostrel.lnk: 取消 changes nothing; the running product is asked to close; the
    user's own files stay, with their folder."""
    install_dir = install(j)  # the product runs
    folder = j.prefix.unix_path(install_dir)
    os.makedirs(os.path.join(folder, "我的录像"))
    with open(os.path.join(folder, "我的录像", "第一段.mp4"), "wb") as f:
        f.write(b"\0" * 4096)
    with open(os.path.join(folder, "sounds", "my-jingle.wav"), "wb") as f:
        f.write(b"RIFF")
    link = os.path.join(j.prefix.unix_path(MENU_FOLDER), "卸载Ostrel.lnk")
    target = j.link_info(link)["target"]
    check(target.lower() == (install_dir + "\\VXUnInstall.exe").lower(), "卸载Ostrel.lnk starts %r" % target)

    before = tree(folder), j.prefix.reg_strings(j.uninstall_key), sorted(os.listdir(j.prefix.unix_path(MENU_FOLDER)))
    u = Uninstaller(j, target)
    box, _ = u.box("confirm")
    u.answer(box, "cancelBtn")
    check(u.exit_code() == 2, "uninstaller exit code after 取消")
    after = tree(folder), j.prefix.reg_strings(j.uninstall_key), sorted(os.listdir(j.prefix.unix_path(MENU_FOLDER)))
    check(before == after, "取消 changed something")
    check(os.path.exists(j.desktop_link()), "取消 removed the desktop link")

    u = Uninstaller(j, target)
    box, _ = u.box("confirm")
    u.answer(box, "okBtn")
    box, picture = u.box("product-running")
    check(u.page(dimmed=True) == 1, "the product-running box is not over the progress page")
    u.shot("progress-page-under-box")
    check(offered(picture) == {"okBtn", "cancelBtn"}, "the product-running box offers %s" % offered(picture))
    check(os.path.exists(os.path.join(folder, "VXApp.exe")), "files went before the product was closed")
    # The user closes the product, whose window lies under the uninstaller's: as the system asks a
    # program to close (a close message to its windows, not a kill).
    r = j.prefix._run(j.prefix.wine64, ["taskkill", "/im", "VXApp.exe"])
    check(r.returncode == 0, "taskkill: %s" % r.stdout)
    wait_until(lambda: not j.screen.find_windows("^Ostrel$", PRODUCT_CLASS), 20, "the product to close")
    wait_until(lambda: not j.prefix.mapped_files("VXApp.exe"), 20, "the product's process to end")
    u.answer(box, "okBtn")  # 重试
    u.wait_done_page()
    u.finish()
    wait_self_removed(j, install_dir)
    expect_removed(j, install_dir, j.uninstall_key, keep=("sounds",))
    check(os.path.getsize(os.path.join(folder, "我的录像", "第一段.mp4")) == 4096, "the user's video went")
    check(os.path.exists(os.path.join(folder, "sounds", "my-jingle.wav")), "the user's file in a product folder went")
    left = tree(folder)
    check(set(left) == {"我的录像", os.path.join("我的录像", "第一段.mp4"), "sounds",
                        os.path.join("sounds", "my-jingle.wav")}, "left in the install folder: %r" % sorted(left))


def uninstall_tampered_record(j):
    """A record naming ..\\..\\Windows\\win.ini and an absolute path touches nothing; once the user
    has deleted the files and the record by hand, a run removes what is left."""
    install_dir = install(j)
    j.close_product()
    folder = j.prefix.unix_path(install_dir)
    record = os.path.join(folder, RECORD)
    lines = read_record(record)
    holiday = "C:\\users\\%s\\Downloads\\holiday.txt" % j.prefix.user
    write_record(record, lines + ["file ..\\..\\..\\..\\windows\\win.ini", "file " + holiday])
    win_ini = j.prefix.unix_path("C:\\windows\\win.ini")
    check(os.path.exists(win_ini), "the prefix has no win.ini to protect")
    watched = [win_ini, j.prefix.unix_path(holiday)]
    contents = [open(p, "rb").read() for p in watched]
    before = tree(folder), j.prefix.reg_strings(j.uninstall_key), os.path.exists(j.desktop_link())

    u = Uninstaller(j, install_dir + "\\VXUnInstall.exe")
    box, picture = u.box("record-refused")
    check(offered(picture) == {"cancelBtn"}, "the refusal offers %s, not 退出 alone" % offered(picture))
    u.answer(box, "cancelBtn")
    check(u.exit_code() == 4, "uninstaller exit code on a refused record")
    check([open(p, "rb").read() for p in watched] == contents, "a file outside the install folder was touched")
    after = tree(folder), j.prefix.reg_strings(j.uninstall_key), os.path.exists(j.desktop_link())
    check(before == after, "a refused record still removed something")

    # By hand: everything but the uninstaller's two programs, the record included.
    for name in os.listdir(folder):
        if name not in ("VXUnInstall.exe", "VXUnInstallFinisher.exe"):
            p = os.path.join(folder, name)
            shutil.rmtree(p) if os.path.isdir(p) else os.remove(p)
    u = Uninstaller(j, install_dir + "\\VXUnInstall.exe")
    box, _ = u.box("confirm-without-record")
    u.answer(box, "okBtn")
    u.wait_done_page()
    u.finish()
    wait_self_removed(j, install_dir)
    expect_removed(j, install_dir, j.uninstall_key)
    check(not os.path.exists(folder), "the emptied install folder stayed")


def uninstall_per_user(j):
    """An installation that could only register for its user: the entry under HKEY_CURRENT_USER and
    the links of the user's own Programs menu go."""
    install_dir = install(j)
    j.close_product()
    # Moved where an installer without the rights for the machine-wide list puts them.
    user_key = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + j.uninstall_key.rsplit("\\", 1)[1]
    r = j.prefix._run(j.prefix.wine64, ["reg", "copy", j.uninstall_key, user_key, "/s", "/f"])
    check(r.returncode == 0, "reg copy: %s" % r.stdout)
    r = j.prefix._run(j.prefix.wine64, ["reg", "delete", j.uninstall_key, "/f"])
    check(r.returncode == 0, "reg delete: %s" % r.stdout)
    user_menu = os.path.join(j.prefix.user_dir, *USER_MENU.split("\\"))
    shutil.move(j.prefix.unix_path(MENU_FOLDER), os.path.join(user_menu, "Ostrel"))
    record = os.path.join(j.prefix.unix_path(install_dir), RECORD)
    lines = [l.replace("entry machine-wow6432", "entry user").replace("entry machine", "entry user")
              .replace("common-programs", "user-programs") for l in read_record(record)]
    check("entry user" in lines and any(l.startswith("link user-programs ") for l in lines),
          "the record has no entry or menu links to move: %r" % lines[:4])
    write_record(record, lines)
    check(j.prefix.reg_strings(user_key).get("DisplayName") == "Ostrel", "no per-user entry to remove")

    u = Uninstaller(j, install_dir + "\\VXUnInstall.exe")
    box, _ = u.box("confirm")
    u.answer(box, "okBtn")
    u.wait_done_page()
    u.finish()
    wait_self_removed(j, install_dir)
    check(not j.prefix.reg_key_exists(user_key), "the per-user uninstall entry stayed")
    check(not os.path.exists(os.path.join(user_menu, "Ostrel")), "the user's Programs-menu folder stayed")
    expect_removed(j, install_dir, j.uninstall_key)


JOURNEYS = {
    "uninstall_from_program_list": uninstall_from_program_list,
    "uninstall_from_menu_link": uninstall_from_menu_link,
    "uninstall_tampered_record": uninstall_tampered_record,
    "uninstall_per_user": uninstall_per_user,
}
