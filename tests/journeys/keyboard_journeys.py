"""The keyboard-only journey of the shipping build: the installer and then the uninstaller driven
by real key presses alone (Tab, Space, Enter, Esc through the X keyboard), with the accessible tree
of the running windows read by acctree, as a screen reader reads it, to see where the focus is."""

import os
import re
import time

from journeys import Failure, check
from uninstall_journeys import Uninstaller, window_of_size
from winedriver import wait_until

LINE = re.compile(r'^\s+(?P<id>\d+) (?P<role>[a-z ]+) "(?P<name>[^"]*)"(?: value="(?P<value>[^"]*)")?'
                  r' state=(?P<state>[a-z,]*)')


def tree(j, window_class):
    """The children of the running window of that class: (role, name, value, set of states)."""
    out = j.prefix.run([j.args.acctree, "--class", window_class], timeout=60)
    check(out.returncode == 0, "acctree found no %s window: %s" % (window_class, out.stdout[-300:]))
    rows = []
    for line in out.stdout.splitlines():
        m = LINE.match(line)
        if m:
            rows.append((m.group("role"), m.group("name"), m.group("value") or "",
                         set(filter(None, m.group("state").split(",")))))
    return rows


def focused(j, window_class):
    rows = [r for r in tree(j, window_class) if "focused" in r[3]]
    return rows[0] if rows else None


def row(rows, name):
    for r in rows:
        if r[1] == name:
            return r
    raise Failure("the accessible tree has no %r: %r" % (name, rows))


def press(j, key, wid):
    j.screen.key(key, wid=wid)
    time.sleep(0.4)


def tab_to(j, wid, window_class, name, limit=12):
    """Tab until the control called `name` has the focus."""
    for _ in range(limit):
        press(j, "Tab", wid)
        now = focused(j, window_class)
        if now and now[1] == name:
            return
    raise Failure("Tab never reached %r" % name)


def keyboard_only(j):
    j.start()
    j.wait_page(0)
    wid = j.main_window()
    welcome = tree(j, "vxmainframe")
    check(row(welcome, "欢迎安装 Ostrel")[0] == "page", "the welcome page is not read as a page")
    install = row(welcome, "立即安装")
    check(install[0] == "push button" and {"focusable", "default"} <= install[3], "the install button: %r" % (install,))
    check("checked" in row(welcome, "我已阅读并同意用户协议")[3], "the agreement tick is not read as ticked")
    for name in ("最小化", "关闭", "自定义安装>"):
        check(row(welcome, name)[0] == "push button", "%s is not a push button" % name)

    # To the options page: Tab to the custom installation, Enter presses it.
    tab_to(j, wid, "vxmainframe", "自定义安装>")
    j.shot("custom-focused")
    press(j, "Return", wid)
    j.wait_page(1)
    now = focused(j, "vxmainframe")
    check(now and now[1] == "立即安装", "the options page's install button has not the focus: %r" % (now,))

    # Esc is the close button: it asks; Esc in the box closes the box without an answer. A
    # listener in another process hears the box start and end as a dialog.
    listener = j.prefix.start(j.args.acctree, ["--events", "8000"])
    heard = os.path.join(os.path.dirname(j.prefix.path), os.path.basename(j.args.acctree) + ".out")
    wait_until(lambda: "listening" in open(heard, encoding="utf-8").read(), 30, "the event listener")
    press(j, "Escape", wid)
    box = j.box_window()
    j.shot("escape-asks", box=(box[1], box[2], 417, 212))
    dialog = tree(j, "vxmsgbox")
    check(row(dialog, "确定")[3] >= {"default"}, "the box's 确定 is not its default button")
    j.screen.key("Escape", wid=box[0])
    wait_until(lambda: box[0] not in j.screen.find_windows("^Ostrel$", "ostrelsetup.exe"), 10, "the box to close")
    check(j.page() == 1, "Esc in the box left the options page")
    listener.wait(60)
    events = [e.split(" ") for e in open(heard, encoding="utf-8").read().splitlines()[1:]]
    started = [e[1] for e in events if e[0] == "dialog-start" and e[2] == "vxmsgbox"]
    check(started, "the listener did not hear the box start as a dialog: %r" % events[:40])
    check(any(e[0] == "dialog-end" and e[1] == started[0] for e in events), "the listener did not hear the box end")

    # Space on the desktop tick unticks it; Enter then presses the install button.
    tab_to(j, wid, "vxmainframe", "创建桌面快捷方式")
    press(j, "space", wid)
    check("checked" not in row(tree(j, "vxmainframe"), "创建桌面快捷方式")[3], "Space did not untick the desktop tick")
    j.shot("desktop-unticked")
    press(j, "Return", wid)
    j.wait_page(3, timeout=120)
    now = focused(j, "vxmainframe")
    check(now and now[1] == "立即体验", "the completion page's button has not the focus: %r" % (now,))
    press(j, "Return", j.main_window())
    j.window_gone(10)
    check(j.exit_code() == 0, "installer exit code")
    j.expect_product(j.default_install)
    j.expect_links(j.default_install, menu=True, desktop=False)
    j.expect_entry(j.default_install)
    j.close_product()

    # The uninstaller: Enter answers its question with its default, 确定删除; Enter on the done page.
    command = j.prefix.reg_query(j.uninstall_key, "UninstallString")
    u = Uninstaller(j, command.strip('"'))
    box, _ = u.box("keyboard-confirm")
    asked = tree(j, "vxmsgbox")
    check(row(asked, "确定删除")[3] >= {"default"}, "确定删除 is not the box's default")
    j.screen.key("Return", wid=box[0])
    u.wait_done_page()
    done = tree(j, "vxuninstall")
    check(row(done, "卸载完成")[0] == "page", "the done page is not read as a page")
    check("focused" in row(done, "完成")[3], "the done page's button has not the focus")
    j.screen.key("Return", wid=u.window())
    check(u.exit_code() == 0, "uninstaller exit code")
    check(not window_of_size(j, (700, 420)), "the uninstaller's window stayed")


JOURNEYS = {"keyboard_only": keyboard_only}
