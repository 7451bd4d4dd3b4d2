#!/usr/bin/env python3
"""The whole road of the Windows programs under Wine, from a zurun: link to a recorded result.

A Wine prefix of its own in the Korean locale (code page 949) on an X server of its own; the
deployed Windows programs (scripts/windows-deploy) laid out as the installers lay them out (the
launcher's files in a program folder, the test client's in its testclient\\ folder, which the
launcher copies into My Documents\\ZUNTA at a link); the development server (the Linux build's) on
127.0.0.1. The launcher run once without a link registers ZURUN below HKEY_CLASSES_ROOT;
`wine start "zurun:..."` lets Wine's shell find it through that key; a scripted student takes
the sample test with choice answers and written answers in English and Korean (typed by the
Windows helper, as an input method does); the server records the study log; Result.txt lands in
the folder the link was opened from. Screenshots of the splash, a choice and a written question
and the result picture go to --artifacts.

A second road takes the development server's picture test (1002: a PNG, a JPEG and a GIF) and
reads the screen where each question's picture lies: every colour of the picture must cover as
many pixels as it has in the picture, so a picture that the deployed Qt cannot read fails.

The installers lay the programs out themselves: tests/e2e/wine_install.py takes this road from
what each of them installed.

Usage: python3 tests/e2e/wine_road.py --deploy DIR --linux-build DIR --type-helper EXE
                                      --artifacts DIR
"""
import argparse
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import zunta_road as z  # noqa: E402

sys.path.insert(0, str(z.ROOT / "devserver" / "tools"))
import make_sample_test as samples  # noqa: E402
from wine_prefix import WinePrefix, windows_path  # noqa: E402

ARGS = None

# The sample test answered with Korean where a student may type it: question 6 wrong in Hangul.
WINE_ANSWERS = z.SAMPLE_ANSWERS[:5] + [("written", ["키큰", "tallest"])]
WINE_WRONG = {"qa4": "2", "qa6": "키큰@@tallest"}


# "닫기" of the launcher's message that a test is already open, inside its window.
TEST_OPEN_CLOSE = (260, 238)
# The question page inside the test window (the question screen's own layout).
PAGE = (32, 54, 565, 714)


def near(colour, wanted, tolerance=8):
    """JPEG's colour conversion may move a channel by a step or two."""
    return all(abs(a - b) <= tolerance for a, b in zip(colour, wanted))


def picture_shown(screen, page, palette, rows):
    """Whether every colour of the picture covers as many pixels of the page as in the picture
    (2 % either way: the page's own text may share a few pixels with the panel's grey)."""
    counts = screen.colours(*page)
    for index, colour in enumerate(palette):
        wanted = sum(row.count(index) for row in rows)
        seen = sum(n for c, n in counts.items() if near(c, colour))
        if abs(seen - wanted) > wanted * 0.02:
            return False
    return True


def configure(arguments):
    """The options of the command line (see the usage above) for a road run by another script."""
    global ARGS
    ARGS = arguments
    ARGS.type_helper = windows_path(pathlib.Path(ARGS.type_helper).resolve())


class WineRoad(z.Road):
    """One Windows computer under Wine: its prefix, X server, installed programs and a server."""

    def __init__(self, screen=(1600, 1000), dpi=None, name="zunta-wine-road"):
        """`dpi`: the display scale Windows is set to (dpi / 96, 144 for 150 %)."""
        super().__init__(ARGS.linux_build)
        self.fbdir = self.tmp / "fb"
        self.fbdir.mkdir()
        self.machine = WinePrefix(name, screen_folder=self.fbdir, screen=screen)
        if dpi:
            # Where Windows keeps the scale of the display; programs read it as they start.
            scaled = self.machine.wine("reg", "add", r"HKCU\Control Panel\Desktop", "/v",
                                       "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f")
            if scaled.returncode != 0:
                raise z.RoadError(f"the display scale could not be set ({scaled.returncode})")
        os.environ["DISPLAY"] = self.machine.env["DISPLAY"]  # xdotool drives this server
        self.env.update(self.machine.env)
        self.env["ZUNTA_TRACE_FILE"] = windows_path(self.trace.path)
        self.user_documents(self.machine.documents)
        # Where the scheme's command is looked up at a link: Windows' shell looks in the classes
        # of the user and of the machine; Wine's only in the machine's (HKEY_CLASSES_ROOT).
        self.user_classes = False

    def user_documents(self, documents):
        """My Documents of the user the programs run for; the launcher's copy of the test
        client, the media folder and the run folder in its ZUNTA folder."""
        self.documents = documents
        self.install_folder = self.documents / "ZUNTA"
        self.media = self.install_folder / "media"

    def become(self, user):
        """The programs started from now on run for another user of this computer, whose
        My Documents is made as Windows makes it at the first logon (Wine needs the folder)."""
        documents = self.machine.drive_c / "users" / user / "Documents"
        documents.mkdir(parents=True, exist_ok=True)
        self.env["USER"] = user
        self.user_documents(documents)
        return self

    def install(self, installed=None):
        """The programs as the installers lay them out: the launcher with its runtime in the
        program folder, the test client with its runtime in the testclient\\ folder in it.
        `installed`: the program folder as Windows names it, where an installer has put them;
        without it the deploy folder is copied into a program folder."""
        if installed:
            self.program_folder_windows = installed
            self.program_folder = self.machine.drive_c / installed.removeprefix("C:\\").replace(
                "\\", "/")
        else:
            shutil.copytree(ARGS.deploy / "launcher", self.program_folder, dirs_exist_ok=True)
            shutil.copytree(ARGS.deploy / "testclient", self.program_folder / "testclient")
            self.program_folder_windows = windows_path(self.program_folder)
        if not (self.program_folder / "testclient" / "ZUNTA_Test.EXE").exists():
            raise z.RoadError(f"no test client in {self.program_folder}\\testclient")
        return self

    @property
    def launcher(self):
        return self.program_folder / "ZUNTA_Run.exe"

    @property
    def launcher_windows(self):
        """The launcher's path as Windows names it."""
        return self.program_folder_windows + "\\ZUNTA_Run.exe"

    def wine(self, *arguments, timeout=120):
        return subprocess.run(["wine", *map(str, arguments)], env=self.env, cwd=self.work,
                              capture_output=True, timeout=timeout)

    def open_link(self, link):
        """As a browser hands a link to the system: Wine's shell looks the scheme up; the
        command registered in the user's classes is run as Windows' shell would run it."""
        if self.user_classes:
            command = self.machine.registry_default(
                r"HKCU\Software\Classes\ZURUN\shell\open\command")
            program, quoted, rest = (command or "").removeprefix('"').partition('" ')
            if not quoted or rest != "%1":
                raise z.RoadError(f"the zurun command of the user's classes is {command!r}")
            self.processes.append(subprocess.Popen(
                ["wine", program, link], env=self.env, cwd=self.work, stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            return
        # Not through pipes: the programs it starts would hold them open past its end.
        subprocess.run(["wine", "start", link], env=self.env, cwd=self.work, timeout=120,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)

    def type_text(self, text):
        source = self.tmp / "typed.txt"
        source.write_text(text, encoding="utf-8")
        # Wine now and then fails to start a process while its services are busy (exit code 1,
        # as the helper's own refusal of its arguments, both before any key is sent): tried again.
        for attempt in range(3):
            typed = self.wine(ARGS.type_helper, windows_path(source))
            if typed.returncode != 1:
                break
            time.sleep(0.5)
        if typed.returncode != 0:
            raise z.RoadError(f"the typing helper failed ({typed.returncode}) for {text!r}: "
                              + typed.stderr.decode(errors="replace")[-500:])

    def test_client_pids(self):
        return self.pids("ZUNTA_Test.EXE")

    def pids(self, program):
        """The processes of a program on this computer (not of other prefixes on the machine)."""
        out = subprocess.run(["pgrep", "-f", program], capture_output=True, text=True).stdout
        ours = f"WINEPREFIX={self.machine.prefix}".encode()

        def in_this_prefix(pid):
            try:
                return ours in pathlib.Path(f"/proc/{pid}/environ").read_bytes().split(b"\0")
            except OSError:  # ended meanwhile, or another user's
                return False

        return [int(x) for x in out.split() if in_this_prefix(x)]

    def take_test(self, window, shots):
        """Answers every question of the sample test and goes on with the next arrow;
        shots: a screenshot's name by the question answered before it is taken."""
        window.focus()
        for number, answer in enumerate(WINE_ANSWERS, start=1):
            time.sleep(1.0)  # the 100 ms question timer and the page, slower under Wine
            self.answer(window, answer)
            if number in shots:
                self.shot(shots[number])
            window.click(*z.NEXT_ARROW)

    def shot(self, name):
        time.sleep(0.3)  # the last paint reaches the screen
        z.Screen(self.fbdir).save_png(ARGS.artifacts / name)

    def answer(self, window, answer):
        """Ticks the choice boxes or types the written answers, one field after another."""
        kind, values = answer
        if kind == "choice":
            for box in values:
                window.click(*z.CHOICE_CENTRE[box - 1])
        else:
            for k, text in enumerate(values):
                window.click(*z.FIELD_CENTRE[k])
                self.type_text(text)

    def register(self):
        """The launcher run once without a link registers the scheme below the classes root."""
        return self.wine(self.launcher_windows)

    def page_on_screen(self, window):
        """The question page's rectangle on the screen: (left, top, width, height)."""
        geometry = z.xdotool("getwindowgeometry", "--shell", window.wid)
        place = dict(line.split("=", 1) for line in geometry.splitlines())
        return int(place["X"]) + PAGE[0], int(place["Y"]) + PAGE[1], PAGE[2], PAGE[3]

    def close(self):
        self.machine.close()
        super().close()


class WineRoadTest(unittest.TestCase):
    def second_starts_leave_the_open_test(self, road, window):
        """A second link while the test is open brings it to the front through the system's own
        calls and tells the student, fetching nothing; a test client started by hand ends at
        once. No file is touched. (Wine passes a raise on to the X server only when the order of
        its own windows changes: after the message has gone the test window is the top one of
        them, and the cover, another X client's window, is unknown to Wine. So the test client
        started by hand is not checked against the cover here; the Linux road checks it.)"""
        media = road.media_snapshot()
        cover_process, cover = road.cover(window)
        road.open_link(z.link(uid="second"))
        road.trace.wait_next("launcher_test_open_shown", timeout=60)
        message = z.Window.find(z.LAUNCHER_WINDOW, timeout=30)
        z.wait_for("the test window above the cover", lambda: z.is_above(window, cover))
        self.assertTrue(z.is_above(message, window), "the message lies above the test")
        z.xdotool("mousemove", 0, 0)  # the pointer off the text in the screenshot
        road.shot("wine_test_already_open.png")
        message.click(*TEST_OPEN_CLOSE)
        z.wait_for("the message to close", lambda: not message.exists(), timeout=30)
        cover_process.kill()

        second = road.wine(road.install_folder / "ZUNTA_Test.EXE", timeout=60)
        self.assertEqual(second.returncode, 0)
        self.assertEqual(road.trace.count("client_already_open"), 1)
        self.assertEqual(road.trace.count("launcher_starts_client"), 1)
        self.assertEqual(len(road.test_client_pids()), 1)
        self.assertEqual(road.media_snapshot(), media)
        self.assertFalse((road.work / "Result.txt").exists())

    def test_link_to_recorded_result(self):
        road = WineRoad().install()
        self.addCleanup(road.close)
        road.start_server()

        # Without a link the launcher registers the scheme below the classes root and quits.
        registration = road.register()
        self.assertEqual(registration.returncode, 0)
        command = road.wine("reg", "query", r"HKCR\ZURUN\shell\open\command", "/ve")
        self.assertIn(f'"{road.launcher_windows}" %1', command.stdout.decode(errors="replace"))

        started = time.monotonic()
        road.open_link(z.link())
        splash = z.Window.find(z.LAUNCHER_WINDOW, timeout=60)
        road.shot("wine_splash.png")
        window = z.Window.find(z.TEST_WINDOW, timeout=60)
        self.assertIn("중학 영문법", window.name())
        self.assertEqual(window.size(), (1200, 800))
        road.trace.wait_next("client_question1_painted", timeout=60)
        print(f"wine road: link to question 1 painted in {time.monotonic() - started:.2f} s",
              file=sys.stderr)
        z.wait_for("the launcher to end", lambda: not splash.exists(), timeout=30)
        # Where the time goes under Wine: each program's moments from the launcher's start.
        # A program still running may be half-way through writing its last line: skip it.
        moments = [fields for fields in map(str.split, road.trace.path.read_text().splitlines())
                   if len(fields) == 2 and fields[1].isdigit()]
        zero = int(moments[0][1])
        print("wine road: " + ", ".join(f"{event} +{(int(ns) - zero) / 1e9:.2f} s"
                                        for event, ns in moments), file=sys.stderr)
        self.second_starts_leave_the_open_test(road, window)

        road.take_test(window, shots={1: "wine_choice_question.png",
                                      6: "wine_written_question_hangul.png"})

        records = z.wait_for("the study log on the server", lambda: road.results(), timeout=60)
        self.assertEqual(len(records), 1)
        record = records[0]
        self.assertEqual(record["uid"], "student01")
        self.assertEqual(int(record["tcnt"]), 6)
        self.assertEqual(int(record["scnt"]), 4)
        self.assertEqual(record["odap"], "OOOXOX")
        self.assertEqual(record["wrongAnswers"], WINE_WRONG)
        road.shot("wine_result.png")

        window.click(*z.RESULT_PICTURE)
        z.wait_for("the test client to end", lambda: not road.test_client_pids(), timeout=30)
        result = z.wait_for("Result.txt", lambda: (road.work / "Result.txt").exists(), timeout=10)
        self.assertTrue(result)
        self.assertTrue((road.work / "Result.txt").read_bytes().startswith(b"Memo1"))

    def test_laptop_at_150_percent_takes_the_whole_test(self):
        # A 1366 x 768 laptop set to 150 %: 1800 x 1200 at that scale would not fit, so the
        # window takes the largest scale that does (0.96) and stands in the middle of the screen;
        # the splash fits at 150 %.
        screen = (1366, 768)
        road = WineRoad(screen=screen, dpi=144).install()
        self.addCleanup(road.close)
        road.start_server()
        self.assertEqual(road.register().returncode, 0)

        road.open_link(z.link())
        splash = z.Window.find(z.LAUNCHER_WINDOW, timeout=60)
        work_area = (0, 0, *screen)
        self.assertEqual(z.misplacement(splash.geometry(), work_area, (780, 480)), [],
                         splash.geometry())
        window = z.find_test_window(timeout=60)
        road.trace.wait_next("client_question1_painted", timeout=60)
        self.assertAlmostEqual(window.scale, 0.96, delta=0.002)
        self.assertEqual(z.misplacement(window.geometry(), work_area, (1152, 768)), [],
                         window.geometry())

        # Every answer, the next arrow and the result picture at their scaled places.
        road.take_test(window, shots={6: "wine_1366x768_150_percent.png"})
        records = z.wait_for("the study log on the server", lambda: road.results(), timeout=60)
        self.assertEqual(len(records), 1)
        self.assertEqual((int(records[0]["scnt"]), records[0]["odap"]), (4, "OOOXOX"))
        self.assertEqual(records[0]["wrongAnswers"], WINE_WRONG)
        window.click(*z.RESULT_PICTURE)
        z.wait_for("the test client to end", lambda: not road.test_client_pids(), timeout=30)

    def test_pictures_in_every_built_in_format_are_drawn(self):
        road = WineRoad().install()
        self.addCleanup(road.close)
        road.start_server()
        self.assertEqual(road.register().returncode, 0)

        road.open_link(z.link(idkey=samples.PICTURE_KEY))
        window = z.Window.find(z.TEST_WINDOW, timeout=60)
        self.assertIn("그림 문제", window.name())
        page = road.page_on_screen(window)
        window.focus()
        # Question 3 answered wrong in its second blank.
        answers = [("written", ["red"]), ("choice", [3]), ("written", ["green", "orange"])]
        self.assertEqual(len(answers), len(samples.PICTURE_QUESTIONS))
        for answer, (*_question, name, shapes) in zip(answers, samples.PICTURE_QUESTIONS):
            palette, rows = samples.canvas(shapes)
            # Once the picture shows, the page is there and its 100 ms question timer has run.
            try:
                z.wait_for(f"the picture {name} on the screen",
                           lambda: picture_shown(z.Screen(road.fbdir), page, palette, rows),
                           timeout=30, interval=0.2)
            finally:  # on a failure: what the screen showed instead
                road.shot(f"wine_picture_{name.replace('.', '_')}.png")
            road.answer(window, answer)
            window.click(*z.NEXT_ARROW)

        records = z.wait_for("the study log on the server", lambda: road.results(), timeout=60)
        self.assertEqual(len(records), 1)
        record = records[0]
        self.assertEqual((record["idkey"], record["testidkey"], record["uid"]),
                         (samples.PICTURE_KEY, "5002", "student01"))
        self.assertEqual((int(record["tcnt"]), int(record["scnt"]), record["odap"]), (3, 2, "OOX"))
        self.assertEqual(record["wrongAnswers"], {"qa3": "green@@orange"})


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--deploy", type=pathlib.Path, required=True)
    parser.add_argument("--linux-build", type=pathlib.Path, required=True)
    parser.add_argument("--type-helper", type=pathlib.Path, required=True)
    parser.add_argument("--artifacts", type=pathlib.Path, required=True)
    arguments, rest = parser.parse_known_args()
    configure(arguments)
    unittest.main(argv=[sys.argv[0], *rest])
