#!/usr/bin/env python3
"""The whole road from a zurun: link to a recorded result, with real processes.

The development server runs on a free port; HOME and the XDG folders live in a temporary
folder; the launcher is started with a link, and the test client's window is found and driven
from outside with xdotool (clicks at the controls' places in the 1200 x 800 window, at the scale
the window is drawn at, typed answers, the next arrow, the result picture). Needs an X display
(run under xvfb-run).

Used by the end-to-end tests (tests/e2e/test_road.py) and by scripts/demo.
"""
import collections
import json
import os
import pathlib
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import urllib.request

ROOT = pathlib.Path(__file__).resolve().parents[2]

sys.path.insert(0, str(ROOT / "devserver" / "tools"))
import make_sample_test as samples  # noqa: E402

# The test window's size in its own pixels; on the screen it is drawn at the display scale.
FORM_SIZE = (1200, 800)
# Places of the answer controls inside the test window (the question screen's own layout).
CHOICE_CENTRE = [(664 + 80 * k + 32, 344 + 20) for k in range(5)]
FIELD_CENTRE = [(880, 248 + 48 * k + 16) for k in range(5)]
NEXT_ARROW = (1139 + 17, 325 + 17)
CLOSE_ZONE = (1180, 30)
RESULT_PICTURE = (600, 420)

TEST_WINDOW = r"^::: ZUNTA \["
LAUNCHER_WINDOW = r"^ZUNTA Launcher 2019$"


class RoadError(AssertionError):
    pass


def wait_for(what, predicate, timeout=20.0, interval=0.05):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise RoadError(f"timed out waiting for {what}")
        time.sleep(interval)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def xdotool(*args, check=True):
    run = subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True)
    if check and run.returncode != 0:
        raise RoadError(f"xdotool {' '.join(map(str, args))}: {run.stderr.strip()}")
    return run.stdout.strip()


class Window:
    """A top-level window found by its title, driven at positions relative to its corner, in
    its own pixels: `scale` screen pixels each."""

    def __init__(self, wid, scale=1.0):
        self.wid = wid
        self.scale = scale

    @staticmethod
    def find(title_regex, timeout=20.0):
        def look():
            out = xdotool("search", "--onlyvisible", "--name", title_regex, check=False)
            for wid in out.split():
                geometry = xdotool("getwindowgeometry", wid, check=False)
                if "Geometry: 1x1" not in geometry and "Geometry: 3x3" not in geometry:
                    return wid
            return None

        return Window(wait_for(f"a window named {title_regex}", look, timeout))

    def exists(self):
        return subprocess.run(["xdotool", "getwindowname", self.wid],
                              capture_output=True).returncode == 0

    def name(self):
        return xdotool("getwindowname", self.wid)

    def size(self):
        return self.geometry()[2:]

    def geometry(self):
        """(left, top, width, height) on the screen, in screen pixels."""
        out = xdotool("getwindowgeometry", self.wid)
        left, top = re.search(r"Position: (-?\d+),(-?\d+)", out).groups()
        width, height = re.search(r"Geometry: (\d+)x(\d+)", out).groups()
        return int(left), int(top), int(width), int(height)

    def on_screen(self, x, y):
        """The window's own pixel (x, y) in screen pixels from its corner."""
        return round(x * self.scale), round(y * self.scale)

    def focus(self):
        # No window manager under Xvfb: give the window the keyboard directly.
        xdotool("windowfocus", "--sync", self.wid)

    def click(self, x, y, button=1):
        xdotool("mousemove", "--window", self.wid, *self.on_screen(x, y))
        time.sleep(0.05)
        xdotool("click", button)
        time.sleep(0.05)

    def drag(self, x, y, dx, dy, steps=5):
        """Presses the left button at the window's own (x, y), moves the mouse by (dx, dy)
        screen pixels in a few steps and releases it there."""
        left, top, _, _ = self.geometry()
        px, py = self.on_screen(x, y)
        xdotool("mousemove", left + px, top + py)
        time.sleep(0.05)
        xdotool("mousedown", 1)
        for step in range(1, steps + 1):
            time.sleep(0.05)
            xdotool("mousemove", left + px + round(dx * step / steps),
                    top + py + round(dy * step / steps))
        time.sleep(0.05)
        xdotool("mouseup", 1)
        time.sleep(0.1)

    def type_text(self, text):
        xdotool("type", "--delay", "20", text)

    def key(self, *keys):
        xdotool("key", *keys)


def find_test_window(timeout=20.0):
    """The test window, with the scale it is drawn at: its width over its own."""
    window = Window.find(TEST_WINDOW, timeout)
    window.scale = window.size()[0] / FORM_SIZE[0]
    return window


class Screen:
    """The X server's screen at one moment (Xvfb -fbdir keeps it as an XWD file): rows of RGB
    bytes."""

    def __init__(self, fbdir):
        data = (pathlib.Path(fbdir) / "Xvfb_screen0").read_bytes()
        fields = struct.unpack(">25I", data[:100])
        header_size, self.width, self.height, bytes_per_line, ncolors = (
            fields[0], fields[4], fields[5], fields[12], fields[19])
        offset = header_size + ncolors * 12
        self.rows = []
        for y in range(self.height):
            row = data[offset + y * bytes_per_line: offset + y * bytes_per_line + self.width * 4]
            rgb = bytearray(self.width * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = row[2::4], row[1::4], row[0::4]
            self.rows.append(bytes(rgb))

    def colours(self, left, top, width, height):
        """How many pixels of each (r, g, b) the rectangle holds."""
        counts = collections.Counter()
        for row in self.rows[top:top + height]:
            part = row[left * 3:(left + width) * 3]
            counts.update(zip(part[0::3], part[1::3], part[2::3]))
        return counts

    def save_png(self, target):
        target = pathlib.Path(target)
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(samples.png_file(self.width, self.height, self.rows))


class Trace:
    """The trace file the programs append their moments to (ZUNTA_TRACE_FILE), one line
    "<event> <time>" each; waits for the next line of an event."""

    def __init__(self, path):
        self.path = pathlib.Path(path)
        self.seen = {}

    def count(self, event):
        text = self.path.read_text() if self.path.exists() else ""
        return text.count(event + " ")

    def wait_next(self, event, timeout=30.0):
        seen = self.seen.get(event, 0)
        wait_for(f"'{event}' in the trace", lambda: self.count(event) > seen, timeout)
        self.seen[event] = seen + 1


def stacking_order():
    """The ids of the top-level windows, topmost first. Without a window manager they are the
    root window's children, which the X server keeps in stacking order."""
    out = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True,
                         check=True).stdout
    return [int(wid, 16) for wid in re.findall(r"^\s+(0x[0-9a-f]+) ", out, re.MULTILINE)]


def is_above(upper, lower):
    order = stacking_order()
    return order.index(int(upper.wid)) < order.index(int(lower.wid))


def set_display_dpi(dpi):
    """Scales the display as a desktop set to dpi / 96 does (its Xft.dpi resource); the X
    server must keep it after this client leaves (-noreset)."""
    subprocess.run(["xrdb", "-nocpp", "-merge"], input=f"Xft.dpi: {dpi}\n", text=True,
                   check=True)


def set_work_area(left, top, width, height):
    """Leaves the rest of the screen to a panel, as a desktop's window manager does: the root
    window's _NET_WORKAREA, which programs read as the screen's work area. The X server must
    keep it after this client leaves (-noreset)."""
    subprocess.run(["xprop", "-root", "-f", "_NET_SUPPORTED", "32a", "-set", "_NET_SUPPORTED",
                    "_NET_WORKAREA"], check=True)
    subprocess.run(["xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA",
                    f"{left}, {top}, {width}, {height}"], check=True)


def misplacement(geometry, work_area, size):
    """What is wrong with a window at `geometry` (left, top, width, height) that should be of
    `size`, inside the work area and centred in it, each within the two pixels that rounding to
    whole pixels at a fractional scale may take: an empty list when nothing is."""
    left, top, width, height = geometry
    area_left, area_top, area_width, area_height = work_area
    right_gap = area_left + area_width - (left + width)
    bottom_gap = area_top + area_height - (top + height)
    checks = {
        f"size, not {size}": abs(width - size[0]) <= 2 and abs(height - size[1]) <= 2,
        f"inside {work_area}": min(left - area_left, top - area_top, right_gap, bottom_gap) >= 0,
        "centred across": abs((left - area_left) - right_gap) <= 2,
        "centred down": abs((top - area_top) - bottom_gap) <= 2,
    }
    return [what for what, holds in checks.items() if not holds]


def screen_size():
    width, height = xdotool("getdisplaygeometry").split()
    return int(width), int(height)


class Road:
    """One user's machine: a home folder, the installed programs and a development server."""

    def __init__(self, build, keep=False):
        self.build = pathlib.Path(build).resolve()
        self.tmp = pathlib.Path(tempfile.mkdtemp(prefix="zunta-road-"))
        self.keep = keep
        self.home = self.tmp / "home"
        self.documents = self.home / "Documents"
        self.install_folder = self.documents / "ZUNTA"
        self.media = self.install_folder / "media"
        self.program_folder = self.tmp / "programs"
        self.work = self.tmp / "work"  # the launcher's current folder: Result.txt lands here
        for d in (self.home, self.documents, self.program_folder, self.work):
            d.mkdir(parents=True, exist_ok=True)
        self.port = free_port()
        self.base = f"http://127.0.0.1:{self.port}"
        self.server = None
        self.processes = []
        self.env = dict(os.environ)
        self.env.update({
            "HOME": str(self.home),
            "XDG_DOCUMENTS_DIR": str(self.documents),
            "XDG_DATA_HOME": str(self.home / ".local/share"),
            "XDG_CONFIG_HOME": str(self.home / ".config"),
            "XDG_CACHE_HOME": str(self.home / ".cache"),
            "ZUNTA_SERVER_URL": self.base,
            "QT_QPA_PLATFORM": "xcb",
        })
        # The programs note their moments (question 1 painted, a failure shown): the road
        # waits for them instead of guessing how long a loaded machine takes.
        self.trace = Trace(self.tmp / "trace.txt")
        self.env["ZUNTA_TRACE_FILE"] = str(self.trace.path)
        self.env.pop("XDG_RUNTIME_DIR", None)

    # -- set-up ---------------------------------------------------------------------------
    def install(self):
        """What the package does: the launcher and its picture in the program folder, the test
        client's master copy in testclient/ below it; the launcher copies it into My
        Documents/ZUNTA/ before the first test."""
        shutil.copy2(self.build / "launcher" / "ZUNTA_Run", self.program_folder)
        shutil.copy2(ROOT / "assets" / "launcher" / "ZUNTA_Run.png", self.program_folder)
        (self.program_folder / "testclient").mkdir(exist_ok=True)
        shutil.copy2(self.build / "testclient" / "ZUNTA_Test", self.program_folder / "testclient")
        return self

    @property
    def launcher(self):
        return self.program_folder / "ZUNTA_Run"

    def start_server(self, packages=ROOT / "devserver/packages"):
        binary = self.build / "devserver" / "zunta-devserver"
        self.server = subprocess.Popen(
            [str(binary), "--port", str(self.port), "--packages", str(packages),
             "--pictures", str(ROOT / "devserver/pictures"), "--db", str(self.tmp / "results.db")],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        line = self.server.stdout.readline()
        if f"listening on {self.base}" not in line:
            raise RoadError(f"the development server did not start: {line!r}")
        return self

    def stop_server(self):
        if self.server:
            if self.server.poll() is None:
                self.server.terminate()
                self.server.wait(10)
            self.server.stdout.close()
        self.server = None

    def close(self):
        for p in self.processes:
            if p.poll() is None:
                p.kill()
                p.wait(10)
        self.stop_server()
        if not self.keep:
            shutil.rmtree(self.tmp, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # -- the server -----------------------------------------------------------------------
    def get(self, path):
        with urllib.request.urlopen(self.base + path, timeout=10) as reply:
            return reply.read()

    def results(self):
        return json.loads(self.get("/results.json").decode("utf-8"))

    def arm_fault(self, body):
        request = urllib.request.Request(self.base + "/_control/fault", data=body.encode(),
                                         method="POST")
        with urllib.request.urlopen(request, timeout=10) as reply:
            reply.read()

    # -- the programs ---------------------------------------------------------------------
    def start_launcher(self, *arguments):
        p = subprocess.Popen([str(self.launcher), *arguments], cwd=self.work, env=self.env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(p)
        return p

    def start_test_client(self, cwd):
        """ZUNTA_Test started by hand from the install folder, as a student might."""
        p = subprocess.Popen([str(self.install_folder / "ZUNTA_Test")], cwd=cwd, env=self.env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(p)
        return p

    def cover(self, window):
        """Another program's window laid over `window` and raised above it."""
        left, top, width, height = window.geometry()
        p = subprocess.Popen(["xmessage", "-geometry", f"{width}x{height}+{left}+{top}", "cover"],
                             env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(p)
        cover = Window.find(r"^xmessage$")
        xdotool("windowraise", cover.wid)
        wait_for("the cover above the window", lambda: is_above(cover, window), timeout=5)
        return p, cover

    def show_desktop(self, work_area):
        """A desktop to look at in screenshots: its background, and a panel window over the part
        of the screen outside the work area (a band at the top or the bottom)."""
        subprocess.run(["xsetroot", "-solid", "#2f5d7c"], env=self.env, check=True)
        left, top, width, height = work_area
        _, screen_height = screen_size()
        panel_top, panel_height = (0, top) if top > 0 else (height, screen_height - height)
        if panel_height <= 0:
            return
        p = subprocess.Popen(["xmessage", "-title", "panel", "-bw", "0", "-bg", "#202020",
                              "-buttons", "", "-geometry",
                              f"{width}x{panel_height}+{left}+{panel_top}", ""],
                             env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(p)
        Window.find(r"^panel$")

    def media_snapshot(self):
        """Every file of the media folder with its bytes and its modification time."""
        return {p.name: (p.read_bytes(), p.stat().st_mtime_ns) for p in self.media.iterdir()}

    def test_client_pids(self):
        out = subprocess.run(["pgrep", "-f", str(self.install_folder / "ZUNTA_Test")],
                             capture_output=True, text=True).stdout
        return [int(x) for x in out.split()]

    def wait_test_client_gone(self, timeout=20.0):
        wait_for("the test client to end", lambda: not self.test_client_pids(), timeout)

    def result_txt(self):
        return (self.work / "Result.txt").read_bytes()


def link(uid="student01", chk="77aa", idkey="1001", sno="1"):
    return f"zurun:UID={uid}&CHK={chk}&IDKEY={idkey}&SNO={sno}"


# The sample test of the development server, answered: one entry per question, in order.
# ("choice", [boxes]) or ("written", [texts]).
SAMPLE_ANSWERS = [
    ("choice", [2]),                   # 1: right
    ("written", ["lived"]),            # 2: right
    ("written", ["were", "would"]),    # 3: right
    ("choice", [2]),                   # 4: wrong (2,4)
    ("written", ["x"]),                # 5: right (X, case folded)
    ("written", ["tall", "tallest"]),  # 6: wrong (taller@@tallest)
]
SAMPLE_EXPECTED = {"tcnt": 6, "scnt": 4, "odap": "OOOXOX",
                   "wrong": {"qa4": "2", "qa6": "tall@@tallest"}}


def answer_question(window, answer):
    kind, values = answer
    if kind == "choice":
        for box in values:
            window.click(*CHOICE_CENTRE[box - 1])
    else:
        for k, text in enumerate(values):
            window.click(*FIELD_CENTRE[k])
            window.type_text(text)


def take_test(window, answers, counter_wait=None, answered=None):
    """Answers every question and clicks the next arrow after each; `answered(number)` runs
    before that click."""
    window.focus()
    for number, answer in enumerate(answers, start=1):
        if counter_wait:
            counter_wait(number)
        time.sleep(0.3)  # the 100 ms question timer and the page
        answer_question(window, answer)
        if answered:
            answered(number)
        window.click(*NEXT_ARROW)


def close_through_close_zone(window, timeout=20.0):
    """The close spot in the header, then OK in the confirmation (Enter is its default).

    The close spot lies on the question screen, which appears with the first question, a
    moment after the window is mapped: a click before that falls on the bare panel, so the
    click is repeated until the confirmation shows."""
    window.focus()

    def confirmation():
        window.click(*CLOSE_ZONE)
        try:
            return Window.find(r"^Information$", timeout=1.0)
        except RoadError:
            return None

    box = wait_for("the close confirmation", confirmation, timeout)
    box.focus()
    box.key("Return")


class Tinyproxy:
    """Debian's tinyproxy on a free port of 127.0.0.1, as a school's proxy: its log names every
    request it carries."""

    def __init__(self, folder):
        self.port = free_port()
        self.address = f"http://127.0.0.1:{self.port}"
        self.log_path = folder / "tinyproxy.log"
        config = folder / "tinyproxy.conf"
        config.write_text(f"Port {self.port}\nListen 127.0.0.1\nAllow 127.0.0.1\nTimeout 30\n"
                          f"LogLevel Connect\nLogFile \"{self.log_path}\"\n")
        program = shutil.which("tinyproxy") or shutil.which("tinyproxy", path="/usr/sbin")
        if not program:
            raise RoadError("tinyproxy is not installed (scripts/setup installs it)")
        self.process = subprocess.Popen([program, "-d", "-c", str(config)],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for("tinyproxy listening", self.listening, timeout=10)

    def listening(self):
        with socket.socket() as probe:
            return probe.connect_ex(("127.0.0.1", self.port)) == 0

    def requests(self):
        """The addresses of the requests it carried, in order."""
        text = self.log_path.read_text(errors="replace") if self.log_path.exists() else ""
        return re.findall(r"Request \(file descriptor \d+\): GET (\S+)", text)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)
