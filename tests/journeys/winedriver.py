"""Drives Windows programs under Wine as a user would: real X pointer and keys through xdotool,
screenshots through ImageMagick, the registry and the C: drive read back from the prefix.

Used by the end-to-end journeys of the installer and by the demo."""

import ctypes
import ctypes.util
import os
import re
import shutil
import subprocess
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
WINE_ENV = os.path.join(ROOT, "scripts", "wine-env.sh")


class DriverError(Exception):
    pass


def _bash(script, env=None):
    return subprocess.run(["bash", "-c", script], env=env, check=True,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True).stdout


class WinePrefix:
    """A fresh copy of the build's pristine prefix, with its own wineserver. Programs of the build
    run with the loader for their machine (`arch`, x86 or x64); the prefix's own tools (reg) run
    64-bit, so they see the registry as a 64-bit reader does."""

    def __init__(self, state_dir, path, arch):
        self.state_dir = state_dir
        self.path = path
        self.env = dict(os.environ)
        out = _bash(f'. "{WINE_ENV}"; vx_wine_setup "{state_dir}"; vx_ensure_display; '
                    f'vx_ensure_pristine; vx_fresh_prefix "{path}"; vx_start_server "{path}"; '
                    'echo "DISPLAY=$DISPLAY"; echo "WINE64=$WINE64"; echo "WINESERVER=$WINESERVER"; '
                    f'echo "LOADER=$(vx_wine_loader {arch})"',
                    env=self.env)
        values = {}
        for line in out.splitlines():
            key, _, value = line.partition("=")
            values[key] = value
        for key in ("DISPLAY", "WINE64", "WINESERVER"):
            self.env[key] = values[key]
        self.env["WINEPREFIX"] = path
        self.env["WINEDEBUG"] = "-all"
        self.env["LC_ALL"] = "C.UTF-8"
        self.env["WINEDLLOVERRIDES"] = "mscoree,mshtml,winemenubuilder.exe="
        self.wine64 = self.env["WINE64"]
        self.loader = values["LOADER"]
        self.drive_c = os.path.join(path, "drive_c")
        users = os.path.join(self.drive_c, "users")
        names = [n for n in os.listdir(users) if n not in ("Public",)]
        self.user = names[0] if names else "root"
        self.user_dir = os.path.join(users, self.user)

    def unix_path(self, windows_path):
        """D:\\a\\b -> the file below the folder the prefix maps drive D: to."""
        m = re.match(r"^([A-Za-z]):[\\/]*(.*)$", windows_path)
        if not m:
            raise DriverError("not a drive path: " + windows_path)
        drive = os.path.join(self.path, "dosdevices", m.group(1).lower() + ":")
        parts = [p for p in re.split(r"[\\/]", m.group(2)) if p]
        return os.path.join(drive, *parts)

    def map_drive(self, letter, unix_dir):
        """Makes unix_dir the prefix's drive `letter`. Wine learns its drives when its server
        starts, so the server is started again."""
        self.stop(keep=True)
        os.symlink(unix_dir, os.path.join(self.path, "dosdevices", letter.lower() + ":"))
        _bash(f'. "{WINE_ENV}"; vx_wine_setup "{self.state_dir}"; vx_start_server "{self.path}"', env=self.env)

    def mapped_files(self, name):
        """Real paths of the files called `name` that the prefix's processes have mapped (a running
        program maps its own executable), as the kernel knows them: drive links resolved."""
        return {path for _, paths in self._mapping(name) for path in paths}

    def processes(self, name):
        """The pids of the prefix's processes that map a file called `name` (their program)."""
        return [pid for pid, _ in self._mapping(name)]

    def _mapping(self, name):
        """(pid, the real paths of its files called `name`) for each process of the prefix that
        maps one."""
        found = []
        tag = ("WINEPREFIX=" + self.path).encode()
        for pid in os.listdir("/proc"):
            if not pid.isdigit():
                continue
            try:
                with open("/proc/%s/environ" % pid, "rb") as f:
                    if tag not in f.read().split(b"\0"):
                        continue
                with open("/proc/%s/maps" % pid, "rb") as f:
                    maps = f.read().decode("utf-8", "replace")
            except OSError:
                continue
            paths = set()
            for line in maps.splitlines():
                path = line.split(None, 5)[-1] if len(line.split(None, 5)) == 6 else ""
                if path.startswith("/") and os.path.basename(path).lower() == name.lower():
                    paths.add(path)
            if paths:
                found.append((int(pid), paths))
        return found

    def run(self, args, **kw):
        """Runs a program of the build to its end."""
        return self._run(self.loader, args, **kw)

    def open_with_shell(self, unix_path):
        """Opens a file as a double click does, through the prefix's `start`. What it starts
        outlives it and must not hold our pipes: its output goes nowhere."""
        return subprocess.run([self.wine64, "start", "/unix", unix_path], env=self.env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60).returncode

    def _run(self, loader, args, **kw):
        return subprocess.run([loader] + args, env=self.env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **kw)

    def start(self, exe_unix_path, args=(), cwd=None, extra_env=None):
        """Starts a program of the build and returns its process."""
        env = dict(self.env)
        if extra_env:
            env.update(extra_env)
        log = open(os.path.join(os.path.dirname(self.path), os.path.basename(exe_unix_path) + ".out"), "w")
        return subprocess.Popen([self.loader, exe_unix_path] + list(args), env=env, cwd=cwd,
                                stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)

    def reg_query(self, key, value):
        """The text of a string value as a 64-bit reader sees it, or None. Read through `reg
        export`, whose file is UTF-16: `reg query` prints through the ANSI code page, which would
        turn "安装" into "??" and "Ｇａｍｅｓ" into "Games", the very faults to be seen."""
        return self.reg_strings(key).get(value)

    def reg_strings(self, key):
        """The string values of a key, name to text ({} when the key does not exist). A `reg export`
        that fails while the key exists is told and tried again: once it was read as a missing
        value, which is a different fault."""
        exported = os.path.join(self.drive_c, "vx-reg-export.reg")
        for attempt in range(3):
            r = self._run(self.wine64, ["reg", "export", key, "C:\\vx-reg-export.reg", "/y"])
            if r.returncode == 0 and os.path.exists(exported):
                break
            if not self.reg_key_exists(key):
                return {}
            print("reg export %s failed (exit %d) on a key that exists: %s" % (key, r.returncode, r.stdout.strip()))
            time.sleep(0.5)
        else:
            raise RuntimeError("reg export %s failed on a key that exists: %s" % (key, r.stdout))
        with open(exported, "rb") as f:
            text = f.read().decode("utf-16")
        os.remove(exported)
        values = {}
        sections = 0
        for line in text.splitlines():
            sections += line.startswith("[")
            if sections > 1:
                break  # a subkey's values
            m = re.match(r'^"((?:[^"\\]|\\.)*)"="((?:[^"\\]|\\.)*)"$', line)
            if m:
                unescape = lambda t: re.sub(r"\\(.)", r"\1", t)
                values[unescape(m.group(1))] = unescape(m.group(2))
        return values

    def reg_key_exists(self, key):
        return self._run(self.wine64, ["reg", "query", key]).returncode == 0

    def shell_folder(self, name):
        """A folder of the user profile as a Unix path (Desktop, ...)."""
        return os.path.join(self.user_dir, name)

    def stop(self, keep=False):
        subprocess.run([self.env["WINESERVER"], "-k"], env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run([self.env["WINESERVER"], "-w"], env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not keep:
            shutil.rmtree(self.path, ignore_errors=True)


class _ClientMessage(ctypes.Structure):
    """XClientMessageEvent, padded to the size of the XEvent union."""
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 24)]


class Screen:
    """The X display: windows, pointer, keys and screenshots."""

    def __init__(self, env):
        self.env = env

    def _xdo(self, *args, check=True):
        r = subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if check and r.returncode != 0:
            raise DriverError("xdotool %s: %s" % (" ".join(map(str, args)), r.stderr.strip()))
        return r.stdout

    def find_windows(self, name, cls=None):
        """Visible windows whose title matches the regular expression `name` and, when given,
        whose WM_CLASS matches `cls` (Wine sets it to the program's file name in lower case)."""
        if not cls:
            out = self._xdo("search", "--onlyvisible", "--name", name, check=False)
            return [int(w) for w in out.split()]
        out = self._xdo("search", "--onlyvisible", "--class", cls, check=False)
        found = []
        for w in out.split():
            title = self._xdo("getwindowname", w, check=False).rstrip("\n")
            if re.search(name, title):
                found.append(int(w))
        return found

    def wait_window(self, name, timeout=30, gone=False, cls=None):
        deadline = time.time() + timeout
        while time.time() < deadline:
            found = self.find_windows(name, cls)
            if gone and not found:
                return None
            if not gone and found:
                # A window can be replaced right after it appears: return one that stays.
                time.sleep(0.2)
                for wid in found:
                    try:
                        self.geometry(wid)
                        return wid
                    except DriverError:
                        continue
            time.sleep(0.2)
        raise DriverError("window %r %s after %d s" % (name, "still there" if gone else "not found", timeout))

    def geometry(self, wid):
        out = self._xdo("getwindowgeometry", "--shell", wid)
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def display_size(self):
        w, h = self._xdo("getdisplaygeometry").split()
        return int(w), int(h)

    def click(self, x, y, settle=0.3):
        self.move(x, y)
        time.sleep(0.15)
        self._xdo("click", 1)
        time.sleep(settle)

    def move(self, x, y):
        # xdotool's --sync waits for a motion that never comes when the pointer is there already
        # (about 15 s): a second click on the same button.
        if self.pointer() != (x, y):
            self._xdo("mousemove", "--sync", x, y)

    def pointer(self):
        values = dict(v.split(":", 1) for v in self._xdo("getmouselocation").split() if ":" in v)
        return int(values["x"]), int(values["y"])

    def key(self, *keys, wid=None):
        """Presses keys; with `wid`, into that window. Without a window manager the keyboard goes
        to the window under the pointer, so the pointer is brought into the window first."""
        if wid is not None:
            self._xdo("windowactivate", "--sync", wid, check=False)
            x, y, w, h = self.geometry(wid)
            px, py = self.pointer()
            if not (x <= px < x + w and y <= py < y + h):
                self.move(x + w // 2, y + h // 2)
                time.sleep(0.2)
        self._xdo("key", *keys)

    def request_close(self, wid):
        """What a taskbar's "close" or a window manager's close does: the WM_DELETE_WINDOW
        protocol message sent to the window (Wine turns it into SC_CLOSE)."""
        x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        display = x11.XOpenDisplay(self.env["DISPLAY"].encode())
        if not display:
            raise DriverError("cannot open the display " + self.env["DISPLAY"])
        try:
            event = _ClientMessage()
            event.type = 33  # ClientMessage
            event.window = wid
            event.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
            event.format = 32
            event.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
            event.data[1] = 0  # CurrentTime
            if not x11.XSendEvent(display, wid, 0, 0, ctypes.byref(event)):
                raise DriverError("XSendEvent refused the close request")
            x11.XFlush(display)
        finally:
            x11.XCloseDisplay(display)

    def type_text(self, text):
        self._xdo("type", "--delay", 30, text)

    def screenshot(self, path, crop=None):
        args = ["import", "-window", "root"]
        if crop:
            x, y, w, h = crop
            args += ["-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage"]
        subprocess.run(args + [path], env=self.env, check=True)

    def pixel(self, x, y):
        out = subprocess.run(["import", "-window", "root", "-crop", "1x1+%d+%d" % (x, y), "txt:-"],
                             env=self.env, check=True, stdout=subprocess.PIPE, text=True).stdout
        m = re.search(r"\((\d+),(\d+),(\d+)", out.splitlines()[-1])
        return tuple(int(v) for v in m.groups()) if m else None


def wait_until(predicate, timeout, what, interval=0.2):
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    raise DriverError("timed out after %d s waiting for %s" % (timeout, what))
