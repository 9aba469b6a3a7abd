"""Journeys at display scales: the shipping installer in a prefix whose LogPixels is 144 or 192
(150 % and 200 %), as a laptop's scaled display shows it. The window is 700 x 420 times the
scale, the message box over it too, clicks land at the scaled places of the controls, and the
quick install goes to its end. The picture at the scale is compared with the same page at 96
DPI scaled up: it must be sharper, and its background must come from the image drawn for 2x."""

import os
import subprocess

from PIL import Image, ImageChops, ImageFilter, ImageStat

from journeys import BOX, PAGE_BACKGROUNDS, SETUP_CLASS, check, install_from_welcome
from winedriver import wait_until

# The welcome page's large title and mark, where no control covers the background.
TITLE = (150, 105, 550, 195)


def large_display(j, width, height):
    """A display of its own, as large as a scaled laptop screen, for this journey's programs; it
    is stopped when the journey ends. The shared test display is 1280 x 800, too small for the
    window at 200 %."""
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % (width, height),
                             "-nolisten", "tcp", "-ac"], pass_fds=(write,), stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)

    def stop():
        xvfb.terminate()
        try:
            xvfb.wait(10)
        except subprocess.TimeoutExpired:
            xvfb.kill()
            xvfb.wait()
    j.cleanups.append(stop)
    with os.fdopen(read) as f:
        number = f.readline().strip()
    check(number.isdigit(), "Xvfb gave no display")
    j.prefix.env["DISPLAY"] = ":" + number   # the screen driver shares this environment
    check(j.screen.display_size() == (width, height), "the large display is %dx%d" % j.screen.display_size())


def set_dpi(j, dpi):
    """LogPixels where Wine reads the system DPI; a program started afterwards runs at it."""
    for key in ("HKCU\\Control Panel\\Desktop",
                "HKLM\\System\\CurrentControlSet\\Hardware Profiles\\Current\\Software\\Fonts"):
        r = j.prefix._run(j.prefix.wine64, ["reg", "add", key, "/v", "LogPixels", "/t", "REG_DWORD",
                                            "/d", str(dpi), "/f"])
        check(r.returncode == 0, "LogPixels not written: " + r.stdout)
    j.scale = dpi / 96.0


def edge_strength(picture):
    """The standard deviation of the Laplacian of the grey picture: larger is sharper."""
    grey = picture.convert("L")
    laplacian = grey.filter(ImageFilter.Kernel((3, 3), [0, 1, 0, 1, -4, 1, 0, 1, 0], scale=1, offset=128))
    return ImageStat.Stat(laplacian).stddev[0]


def mean_difference(a, b):
    return sum(ImageStat.Stat(ImageChops.difference(a.convert("RGB"), b.convert("RGB"))).mean) / 3


def welcome_at_96(j):
    """The welcome page at 96 DPI, then closed by Alt+F4 before anything was installed."""
    j.start()
    picture = Image.open(j.wait_page(0)).convert("RGB")
    j.screen.key("alt+F4", wid=j.main_window())
    check(j.exit_code() == 2, "closing the 96-DPI wizard before the installation")
    j.window_gone(10)
    return picture


def check_sharper_and_from_the_variant(j, at_96, shown):
    size = shown.size
    check(size == (j.S(700), j.S(420)), "welcome picture is %dx%d" % size)
    box = tuple(j.S(v) for v in TITLE)
    sharp = edge_strength(shown.crop(box))
    upscaled = edge_strength(at_96.resize(size, Image.BICUBIC).crop(box))
    print("edge strength of the title at %d DPI: %.2f; the 96-DPI window scaled up: %.2f (%.2fx)"
          % (round(96 * j.scale), sharp, upscaled, sharp / upscaled))
    check(sharp > upscaled * 1.1, "the scaled window is not sharper than the 96-DPI one scaled up")

    base = Image.open(PAGE_BACKGROUNDS[0]).convert("RGB")
    drawn_2x = Image.open(PAGE_BACKGROUNDS[0].replace(".png", "@2x.jpg")).convert("RGB")
    from_2x = mean_difference(shown.crop(box), drawn_2x.resize(size, Image.LANCZOS).crop(box))
    from_1x = mean_difference(shown.crop(box), base.resize(size, Image.BICUBIC).crop(box))
    print("title against the 2x image: %.2f, against the 100 %% image scaled up: %.2f" % (from_2x, from_1x))
    check(from_2x < from_1x, "the background does not come from the image drawn for 2x")


def box_over_the_window(j):
    """The close button asks in a box of 417 x 212 times the scale, centred over the wizard
    horizontally and on the monitor vertically; its cancel button, clicked at its scaled place,
    keeps the page."""
    j.click("closebtn")
    wid, x, y = j.box_window()
    W, bw, bh = j.S(700), j.S(417), j.S(212)
    sw, sh = j.screen.display_size()
    check((x, y) == (j.origin[0] + W // 2 - bw // 2, sh // 2 - bh // 2), "message box at %d,%d" % (x, y))
    j.shot("confirm-welcome", box=(x, y, bw, bh))
    j.click("cancelBtn", layout=BOX, origin=(x, y))
    wait_until(lambda: wid not in j.screen.find_windows("^Ostrel$", SETUP_CLASS), 10, "the box to close")
    # The shade the box laid over the wizard goes with the next frame.
    wait_until(lambda: j.page() == 0, 10, "the welcome page after cancelling the close")


def quick_install_at(dpi):
    def journey(j):
        if dpi > 144:
            large_display(j, 2560, 1600)
        at_96 = welcome_at_96(j)
        set_dpi(j, dpi)
        j.start()
        shown = Image.open(j.wait_page(0)).convert("RGB")
        check_sharper_and_from_the_variant(j, at_96, shown)
        box_over_the_window(j)
        install_from_welcome(j)
    return journey


JOURNEYS = {
    "quick_install_dpi144": quick_install_at(144),
    "quick_install_dpi192": quick_install_at(192),
}
