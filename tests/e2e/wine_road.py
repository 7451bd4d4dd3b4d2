#!/usr/bin/env python3
"""The whole road of the Windows programs under Wine, from a zurun: link to a recorded result.

A Wine prefix of its own in the Korean locale (code page 949) on an X server of its own; the
deployed Windows programs (scripts/windows-deploy) installed as the installer lays them out; the
development server (the Linux build's) on 127.0.0.1. The launcher run once without a link
registers ZURUN below HKEY_CLASSES_ROOT; `wine start "zurun:..."` lets Wine's shell find it
through that key; a scripted student takes the sample test with choice answers and written
answers in English and Korean (typed by the Windows helper, as an input method does); the server
records the study log; Result.txt lands in the folder the link was opened from. Screenshots of
the splash, a choice and a written question and the result picture go to --artifacts.

Usage: python3 tests/e2e/wine_road.py --deploy DIR --linux-build DIR --type-helper EXE
                                      --artifacts DIR
"""
import argparse
import os
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import zunta_road as z  # noqa: E402

ARGS = None

# The sample test answered with Korean where a student may type it: question 6 wrong in Hangul.
WINE_ANSWERS = z.SAMPLE_ANSWERS[:5] + [("written", ["키큰", "tallest"])]
WINE_WRONG = {"qa4": "2", "qa6": "키큰@@tallest"}


def windows_path(path):
    """A Unix path as Wine's programs see it (drive Z: is the Unix root)."""
    return "Z:" + str(path).replace("/", "\\")


def screenshot(fbdir, target):
    """The X server's screen (Xvfb -fbdir keeps it as an XWD file) as a PNG."""
    data = (fbdir / "Xvfb_screen0").read_bytes()
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height, bytes_per_line, ncolors = (fields[0], fields[4], fields[5],
                                                           fields[12], fields[19])
    offset = header_size + ncolors * 12
    rows = []
    for y in range(height):
        row = data[offset + y * bytes_per_line: offset + y * bytes_per_line + width * 4]
        rgb = bytearray(width * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = row[2::4], row[1::4], row[0::4]
        rows.append(b"\0" + bytes(rgb))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    target.parent.mkdir(parents=True, exist_ok=True)
    target.write_bytes(b"\x89PNG\r\n\x1a\n" +
                       chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                       chunk(b"IDAT", zlib.compress(b"".join(rows), 6)) + chunk(b"IEND", b""))


class WineRoad(z.Road):
    """One Windows computer under Wine: its prefix, X server, installed programs and a server."""

    def __init__(self):
        super().__init__(ARGS.linux_build)
        self.fbdir = self.tmp / "fb"
        self.fbdir.mkdir()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", "1", "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
             "-fbdir", str(self.fbdir)], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        display = self.xvfb.stdout.readline().decode().strip()
        if not display:
            raise z.RoadError("Xvfb did not start")
        os.environ["DISPLAY"] = ":" + display  # xdotool drives this server
        self.prefix = self.tmp / "prefix"
        self.prefix.mkdir()
        self.env.update({
            "DISPLAY": ":" + display,
            "WINEPREFIX": str(self.prefix),
            "WINEARCH": "win64",
            "WINEDEBUG": "-all",
            "WINEDLLOVERRIDES": "mscoree,mshtml=",
            "LANG": "ko_KR.UTF-8",
            "LC_ALL": "ko_KR.UTF-8",
            "ZUNTA_TRACE_FILE": windows_path(self.trace.path),
        })
        subprocess.run(["wineserver", "-p"], env=self.env, check=True)
        subprocess.run(["wineboot", "-i"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300,
                       check=True)
        # Wine links My Documents to a folder of the Unix home: the installer's place.
        users = [u for u in (self.prefix / "drive_c/users").iterdir() if u.name != "Public"]
        self.documents = (users[0] / "Documents").resolve()
        self.install_folder = self.documents / "ZUNTA"
        self.media = self.install_folder / "media"

    def install(self):
        """What the installer does: the launcher in a program folder, the test client with its
        runtime in My Documents\\ZUNTA."""
        shutil.copytree(ARGS.deploy / "launcher", self.program_folder, dirs_exist_ok=True)
        shutil.copytree(ARGS.deploy / "testclient", self.install_folder, dirs_exist_ok=True)
        return self

    @property
    def launcher(self):
        return self.program_folder / "ZUNTA_Run.exe"

    def wine(self, *arguments, timeout=120):
        return subprocess.run(["wine", *map(str, arguments)], env=self.env, cwd=self.work,
                              capture_output=True, timeout=timeout)

    def open_link(self, link):
        """As a browser hands a link to the system: Wine's shell looks the scheme up."""
        # Not through pipes: the programs it starts would hold them open past its end.
        subprocess.run(["wine", "start", link], env=self.env, cwd=self.work, timeout=120,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)

    def type_text(self, text):
        source = self.tmp / "typed.txt"
        source.write_text(text, encoding="utf-8")
        typed = self.wine(ARGS.type_helper, windows_path(source))
        if typed.returncode != 0:
            raise z.RoadError(f"the typing helper failed ({typed.returncode}) for {text!r}")

    def test_client_pids(self):
        out = subprocess.run(["pgrep", "-f", "ZUNTA_Test.EXE"], capture_output=True,
                             text=True).stdout
        return [int(x) for x in out.split()]

    def shot(self, name):
        time.sleep(0.3)  # the last paint reaches the screen
        screenshot(self.fbdir, ARGS.artifacts / name)

    def close(self):
        subprocess.run(["wineserver", "-k"], env=self.env, capture_output=True)
        self.xvfb.terminate()
        self.xvfb.wait(10)
        self.xvfb.stdout.close()
        super().close()


class WineRoadTest(unittest.TestCase):
    def test_link_to_recorded_result(self):
        road = WineRoad().install()
        self.addCleanup(road.close)
        road.start_server()

        # Without a link the launcher registers the scheme below the classes root and quits.
        registration = road.wine(road.launcher)
        self.assertEqual(registration.returncode, 0)
        command = road.wine("reg", "query", r"HKCR\ZURUN\shell\open\command", "/ve")
        self.assertIn(f'"{windows_path(road.launcher)}" %1', command.stdout.decode(errors="replace"))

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

        window.focus()
        for number, answer in enumerate(WINE_ANSWERS, start=1):
            time.sleep(1.0)  # the 100 ms question timer and the page, slower under Wine
            kind, values = answer
            if kind == "choice":
                for box in values:
                    window.click(*z.CHOICE_CENTRE[box - 1])
            else:
                for k, text in enumerate(values):
                    window.click(*z.FIELD_CENTRE[k])
                    road.type_text(text)
            if number == 1:
                road.shot("wine_choice_question.png")
            if number == 6:
                road.shot("wine_written_question_hangul.png")
            window.click(*z.NEXT_ARROW)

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


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--deploy", type=pathlib.Path, required=True)
    parser.add_argument("--linux-build", type=pathlib.Path, required=True)
    parser.add_argument("--type-helper", type=pathlib.Path, required=True)
    parser.add_argument("--artifacts", type=pathlib.Path, required=True)
    ARGS, rest = parser.parse_known_args()
    ARGS.type_helper = windows_path(ARGS.type_helper.resolve())
    unittest.main(argv=[sys.argv[0], *rest])
