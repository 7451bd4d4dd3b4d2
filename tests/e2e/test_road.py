#!/usr/bin/env python3
"""End-to-end tests: real ZUNTA_Run, ZUNTA_Test and zunta-devserver processes under an X
server, driven from outside. Run: xvfb-run -a python3 tests/e2e/test_road.py --build <dir>"""
import argparse
import collections
import configparser
import os
import pathlib
import shutil
import signal
import socket
import sys
import time
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import zunta_road as z  # noqa: E402

BUILD = None
FRAMEBUFFER = None


class SampleRoad:
    """What every road checks: windows placed on the screen, the sample test taken through the
    window and recorded whole."""

    def assertPlaced(self, geometry, work_area, size):
        self.assertEqual(z.misplacement(geometry, work_area, size), [], geometry)

    def assertRecordedSample(self, record):
        self.assertEqual(record["idkey"], "1001")
        self.assertEqual(record["testidkey"], "5001")
        self.assertEqual(record["uid"], "student01")
        self.assertEqual(int(record["tcnt"]), z.SAMPLE_EXPECTED["tcnt"])
        self.assertEqual(int(record["scnt"]), z.SAMPLE_EXPECTED["scnt"])
        self.assertEqual(record["odap"], z.SAMPLE_EXPECTED["odap"])
        self.assertEqual(record["wrongAnswers"], z.SAMPLE_EXPECTED["wrong"])

    def take_sample_test(self, answered=None):
        window = z.find_test_window()
        self.assertIn("중학 영문법", window.name())
        self.road.trace.wait_next("client_question1_painted")
        z.take_test(window, z.SAMPLE_ANSWERS, answered=answered)
        return window

    def end_recorded_sample(self, window, on_result=None):
        """Once the study log reached the server, the click on the result ends the program;
        the server holds the sample test's log once. Returns it."""
        road = self.road
        z.wait_for("the study log", lambda: road.results(), timeout=20)
        time.sleep(0.5)  # the result picture painted
        if on_result:
            on_result()
        window.click(*z.RESULT_PICTURE)
        road.wait_test_client_gone()
        records = road.results()
        self.assertEqual(len(records), 1)
        self.assertRecordedSample(records[0])
        return records[0]


class RoadTest(SampleRoad, unittest.TestCase):
    def setUp(self):
        self.road = z.Road(BUILD).install()
        self.addCleanup(self.road.close)

    def media_files(self):
        return sorted(p.name for p in self.road.media.iterdir()) if self.road.media.exists() else []

    def test_registration_then_link_to_recorded_result(self):
        road = self.road.start_server()
        # Without a link the launcher registers the scheme and quits at once.
        registration = road.start_launcher()
        self.assertEqual(registration.wait(20), 0)
        entry = road.home / ".local/share/applications"
        desktop = list(entry.glob("*.desktop"))
        self.assertEqual(len(desktop), 1)
        text = desktop[0].read_text()
        self.assertIn("MimeType=x-scheme-handler/zurun;", text)
        self.assertIn(f'Exec="{road.launcher}" %u', text)
        mimeapps = configparser.ConfigParser(strict=False)
        mimeapps.read(road.home / ".config/mimeapps.list")
        self.assertEqual(mimeapps["Default Applications"]["x-scheme-handler/zurun"],
                         desktop[0].name)

        # A computer with its display scaled to 150 %: the window grows with it as far as the
        # 1600 x 1000 screen holds it (1.25).
        z.set_display_dpi(144)
        launcher = road.start_launcher(z.link())
        self.assertPlaced(z.Window.find(z.TEST_WINDOW).geometry(), (0, 0, 1600, 1000),
                          (1500, 1000))
        window = self.take_sample_test()
        # The launcher ended half a second after starting the test client.
        self.assertEqual(launcher.wait(20), 0)
        self.end_recorded_sample(window)
        self.assertEqual(self.media_files(),
                         ["MyDataStudy.txt", "MyQList.txt", "MyStudyStudy.txt", "MyTitleStudy.txt",
                          "MyVocaStudy.txt", "TempImg.txt", "TempQData.txt"])
        self.assertEqual((road.media / "MyTitleStudy.txt").read_text("utf-8"),
                         "중학 영문법 2학년: 시제, 가정법, 비교")
        result = road.result_txt()
        lines = result.split(b"\r\n")
        self.assertEqual(lines[0], b"Memo1")
        self.assertTrue(lines[-2].startswith(b">>>RS="), lines[-3:])
        self.assertTrue(lines[-3].startswith(f"{road.base}/admin/api_sendlog.php?".encode()))

    def test_school_proxy_carries_every_request(self):
        road = self.road.start_server()
        proxy = z.Tinyproxy(road.tmp)
        self.addCleanup(proxy.stop)
        # The proxy named as on a school's Linux computer, with no_proxy blank so that even the
        # development server on 127.0.0.1 is reached through it.
        road.env.update({"http_proxy": proxy.address, "no_proxy": " "})
        launcher = road.start_launcher(z.link())
        window = self.take_sample_test()
        self.assertEqual(launcher.wait(20), 0)
        self.end_recorded_sample(window)
        # The download, the six pictures and the study log, each once.
        carried = proxy.requests()
        self.assertEqual(sorted(url.split("?")[0] for url in carried),
                         sorted([f"{road.base}/admin/api_getdata.php",
                                 f"{road.base}/admin/api_sendlog.php"] +
                                [f"{road.base}/pictures/1001/q{n}.svg" for n in range(1, 7)]),
                         carried)

    def test_server_down_then_retry(self):
        road = self.road
        z.set_display_dpi(144)  # 150 %: the splash is drawn at 150 %, as its picture fits
        launcher = road.start_launcher(z.link())
        window = z.Window.find(z.LAUNCHER_WINDOW)
        self.assertEqual(window.size(), (780, 480))
        road.trace.wait_next("launcher_failure_shown")  # after the fade, timer and refusal
        self.assertIsNone(launcher.poll(), "the launcher must stay open after a failure")
        self.assertEqual(self.media_files(), [])
        road.start_server()
        window.focus()
        window.key("Return")  # "다시 시도" is the default button of the failure panel
        self.take_sample_test()
        self.assertEqual(launcher.wait(20), 0)
        z.wait_for("the study log", lambda: road.results(), timeout=20)
        self.assertRecordedSample(road.results()[0])

    def test_redirect_is_a_failure_and_close_ends_the_launcher(self):
        road = self.road.start_server()
        road.arm_fault("path=/admin/api_getdata.php&mode=status&status=302&count=1")
        launcher = road.start_launcher(z.link())
        window = z.Window.find(z.LAUNCHER_WINDOW)
        road.trace.wait_next("launcher_failure_shown")
        self.assertIsNone(launcher.poll())
        self.assertEqual(self.media_files(), [])
        window.focus()
        window.key("Tab", "Return")  # "닫기"
        self.assertEqual(launcher.wait(20), 0)
        self.assertEqual(road.test_client_pids(), [])
        # The guard is free again: the next link goes through.
        second = road.start_launcher(z.link())
        z.Window.find(z.TEST_WINDOW)
        self.assertEqual(second.wait(20), 0)
        z.close_through_close_zone(z.find_test_window())
        road.wait_test_client_gone()
        self.assertEqual(road.results(), [])  # abandoned: nothing reported

    def test_refused_study_log_is_sent_at_the_next_start(self):
        road = self.road.start_server()
        road.arm_fault("path=/admin/api_sendlog.php&mode=status&status=500&count=1")
        road.start_launcher(z.link())
        window = self.take_sample_test()
        outbox = road.media / "StudyLogOutbox.txt"
        z.wait_for("the unsent request in the outbox", outbox.exists, timeout=20)
        time.sleep(1.0)
        window.click(*z.RESULT_PICTURE)
        road.wait_test_client_gone()
        self.assertEqual(road.results(), [])
        # The request target: sent again to the server as configured at the next start.
        self.assertTrue(outbox.read_bytes().startswith(b"/admin/api_sendlog.php?idkey="))
        self.assertIn(b">>>ERR=", road.result_txt())

        # The next test client start sends it before it loads its test.
        road.start_launcher(z.link())
        z.wait_for("the resent study log", lambda: road.results(), timeout=20)
        self.assertRecordedSample(road.results()[0])
        z.wait_for("the outbox to be emptied", lambda: not outbox.exists(), timeout=20)
        z.close_through_close_zone(z.find_test_window())
        road.wait_test_client_gone()
        self.assertEqual(len(road.results()), 1)
        # The student's copy of the test client was made at the first start only.
        self.assertEqual(road.trace.count("launcher_copied_client"), 1)

    def test_second_link_is_taken_over_by_a_failed_launcher(self):
        road = self.road
        first = road.start_launcher(z.link(uid="first"))
        z.Window.find(z.LAUNCHER_WINDOW)
        road.trace.wait_next("launcher_failure_shown")
        self.assertIsNone(first.poll())
        road.start_server()
        second = road.start_launcher(z.link(uid="second", chk="88bb"))
        self.assertEqual(second.wait(10), 0)  # ends at once in the guard
        window = self.take_sample_test()
        self.assertEqual(first.wait(20), 0)
        self.end_recorded_sample(window)
        # The fetch went out with the second start's parameters.
        study = (road.media / "MyStudyStudy.txt").read_text("utf-8")
        self.assertIn("&userid=second&", study)
        self.assertTrue(study.endswith("&uchecksum=88bb"), study)

    def close_test_open_message(self, launcher):
        """"닫기", the only button of the message, ends the launcher."""
        window = z.Window.find(z.LAUNCHER_WINDOW)
        window.focus()
        window.key("Return")
        self.assertEqual(launcher.wait(20), 0)

    def test_second_link_during_a_test_brings_it_forward(self):
        road = self.road.start_server()
        first = road.start_launcher(z.link())
        window = z.find_test_window()
        road.trace.wait_next("client_question1_painted")
        self.assertEqual(first.wait(20), 0)
        z.take_test(window, z.SAMPLE_ANSWERS[:1])
        time.sleep(0.5)  # question 2 shown
        media = road.media_snapshot()
        clients = road.test_client_pids()
        self.assertEqual(len(clients), 1)
        cover_process, cover = road.cover(window)

        second = road.start_launcher(z.link(uid="second"))
        road.trace.wait_next("launcher_test_open_shown")
        message = z.Window.find(z.LAUNCHER_WINDOW)
        self.assertTrue(z.is_above(window, cover), "the test window is brought to the front")
        self.assertTrue(z.is_above(message, window), "the message lies above it")
        if FRAMEBUFFER:
            time.sleep(0.3)  # the message painted
            z.Screen(FRAMEBUFFER).save_png(
                pathlib.Path(BUILD) / "artifacts" / "e2e" / "test_already_open.png")
        self.assertEqual(road.test_client_pids(), clients)
        self.assertEqual(road.media_snapshot(), media)
        self.assertEqual(road.trace.count("launcher_starts_client"), 1)
        self.close_test_open_message(second)
        cover_process.kill()

        # The first test goes on at question 2 and is reported whole.
        self.assertEqual(road.test_client_pids(), clients)
        z.take_test(window, z.SAMPLE_ANSWERS[1:])
        self.end_recorded_sample(window)
        self.assertEqual(road.media_snapshot()["MyDataStudy.txt"], media["MyDataStudy.txt"])

    def test_two_rerun_links_start_one_test(self):
        # RERUN skips the launcher's own guard: both launchers run, only one starts a test.
        road = self.road.start_server()
        launchers = {}
        for uid in ("first", "second"):
            launchers[uid] = road.start_launcher(f"zurun:RERUN&UID={uid}&CHK=77aa&IDKEY=1001&SNO=1")
            time.sleep(0.3)
        road.trace.wait_next("launcher_test_open_shown")
        window = z.find_test_window()
        ended = z.wait_for("a launcher to end after starting the test client",
                           lambda: [uid for uid, p in launchers.items() if p.poll() is not None])
        self.assertEqual(len(ended), 1)
        started, = ended
        refused, = set(launchers) - {started}
        self.assertEqual(launchers[started].returncode, 0)
        self.close_test_open_message(launchers[refused])
        self.assertEqual(len(road.test_client_pids()), 1)
        self.assertEqual(road.trace.count("launcher_starts_client"), 1)
        # The media folder holds the started test's files only.
        study = (road.media / "MyStudyStudy.txt").read_text("utf-8")
        self.assertIn(f"&userid={started}&", study)
        z.close_through_close_zone(window)
        road.wait_test_client_gone()

    def test_second_test_client_ends_at_once_touching_nothing(self):
        road = self.road.start_server()
        # What a test client killed earlier leaves behind: the socket file it took requests on.
        run_data = road.home / ".local" / "share" / "ZUNTA_RUN"
        run_data.mkdir(parents=True)
        with socket.socket(socket.AF_UNIX) as stale:
            stale.bind(str(run_data / "ZUNTA_TEST-2019.sock"))
        road.start_launcher(z.link())
        window = z.find_test_window()
        road.trace.wait_next("client_question1_painted")
        # A study log waiting in the outbox: a test client that got as far as its start would
        # send it.
        (road.media / "StudyLogOutbox.txt").write_bytes(
            b"/admin/api_sendlog.php?idkey=1001&testidkey=5001&uid=student01&tcnt=6&scnt=4"
            b"&odap=OOOXOX\r\n")
        media = road.media_snapshot()
        cover_process, cover = road.cover(window)

        elsewhere = road.tmp / "elsewhere"
        elsewhere.mkdir()
        second = road.start_test_client(elsewhere)
        self.assertEqual(second.wait(10), 0)
        self.assertTrue(z.is_above(window, cover), "the open test is brought to the front")
        self.assertEqual(road.media_snapshot(), media)
        self.assertEqual(list(elsewhere.iterdir()), [])  # no Result.txt
        self.assertEqual(road.results(), [])
        self.assertEqual(len(road.test_client_pids()), 1)
        cover_process.kill()
        z.close_through_close_zone(window)
        road.wait_test_client_gone()


# Computers on which students take tests: the X server's screen (CTest starts it at that size),
# the display scale the desktop is set to (Xft.dpi / 96), the work area its panel leaves, and the
# scale the test window takes there: the system's, or the largest at which it fits.
Desktop = collections.namedtuple("Desktop", "size dpi work_area scale")
DESKTOPS = {
    # The most common school laptop, at 100 %, with a 40-pixel taskbar at the bottom.
    "1366x768_panel_40": Desktop((1366, 768), 96, (0, 0, 1366, 728), 0.91),
    # A small laptop with a 24-pixel panel at the top.
    "1024x600_top_panel_24": Desktop((1024, 600), 96, (0, 24, 1024, 576), 0.72),
    # A 1920 x 1080 laptop at 150 %: that would take 1200 rows; the work area has 1040.
    "1920x1080_150_percent_panel_40": Desktop((1920, 1080), 144, (0, 0, 1920, 1040), 1.3),
    # A 4K screen at 200 %, its 40-pixel panel drawn at 200 % too: the system's scale fits.
    "3840x2160_200_percent_panel_80": Desktop((3840, 2160), 192, (0, 0, 3840, 2080), 2.0),
}
SPLASH_SIZE = (520, 320)  # the splash picture's


def scaled(size, scale):
    return round(size[0] * scale), round(size[1] * scale)


class ScaledScreenTest(SampleRoad, unittest.TestCase):
    """The splash and the test window on those screens: drawn at the display scale as far as
    the work area holds them, centred in it; the window dragged by its header, left through its
    close cross, and the whole test taken by clicks at the scaled places. Screenshots go to
    <build>/artifacts/e2e."""

    def setUp(self):
        self.road = z.Road(BUILD).install().start_server()
        self.addCleanup(self.road.close)

    def screenshot(self, name):
        z.Screen(FRAMEBUFFER).save_png(pathlib.Path(BUILD) / "artifacts" / "e2e" / f"{name}.png")

    def take_road_on(self, name):
        desktop = DESKTOPS[name]
        self.assertEqual(z.screen_size(), desktop.size, "the X server's screen")
        z.set_display_dpi(desktop.dpi)
        z.set_work_area(*desktop.work_area)
        road = self.road
        road.show_desktop(desktop.work_area)
        area = desktop.work_area

        # The splash: the picture fits all these screens at their own scale.
        road.start_launcher(z.link())
        splash = z.Window.find(z.LAUNCHER_WINDOW)
        self.assertPlaced(splash.geometry(), area, scaled(SPLASH_SIZE, desktop.dpi / 96))
        self.screenshot(f"{name}_splash")

        window = z.find_test_window()
        road.trace.wait_next("client_question1_painted")
        self.assertAlmostEqual(window.scale, desktop.scale, delta=0.002)
        self.assertPlaced(window.geometry(), area, scaled(z.FORM_SIZE, desktop.scale))
        time.sleep(0.3)  # the question page's picture
        self.screenshot(f"{name}_question1")

        # The header moves the window with the mouse, there and back; the cross ends the test.
        left, top, _, _ = window.geometry()
        window.drag(850, 30, -40, 12)
        moved_left, moved_top, _, _ = window.geometry()
        self.assertLessEqual(abs(moved_left - (left - 40)), 1)
        self.assertLessEqual(abs(moved_top - (top + 12)), 1)
        window.drag(850, 30, 40, -12)
        z.close_through_close_zone(window)
        road.wait_test_client_gone()
        self.assertEqual(road.results(), [])

        # The next link: the whole test by clicks at the scaled places.
        road.start_launcher(z.link())

        def screenshot_written(number):
            if number == 3:
                self.screenshot(f"{name}_written_answers")

        window = self.take_sample_test(answered=screenshot_written)
        self.end_recorded_sample(window, on_result=lambda: self.screenshot(f"{name}_result"))

    def test_1366x768_panel_40(self):
        self.take_road_on("1366x768_panel_40")

    def test_1024x600_top_panel_24(self):
        self.take_road_on("1024x600_top_panel_24")

    def test_1920x1080_150_percent_panel_40(self):
        self.take_road_on("1920x1080_150_percent_panel_40")

    def test_3840x2160_200_percent_panel_80(self):
        self.take_road_on("3840x2160_200_percent_panel_80")


class ResumeRoadTest(SampleRoad, unittest.TestCase):
    """The test client killed (SIGKILL) after question k of the sample test, as a crash or a
    flat battery ends it, and the same link clicked again: the student is asked whether to go on
    where the test stopped."""

    RESUME_QUESTION = r"^영문법 테스트$"  # the caption of the test client's own boxes
    # The study log of the sample test taken in one go, as the server receives it.
    SAMPLE_TARGET = ("/admin/api_sendlog.php?idkey=1001&testidkey=5001&uid=student01&tcnt=6"
                     "&scnt=4&stat=Y&odap=OOOXOX&qa4=2&qa6=tall%2540%2540tallest")

    def setUp(self):
        self.road = z.Road(BUILD).install()
        self.addCleanup(self.road.close)

    @property
    def progress(self):
        return self.road.media / "TestProgress.txt"

    def kill_after(self, k):
        """Answers questions 1 to k; once the k-th answer is on the disk, kills the program."""
        road = self.road
        road.start_launcher(z.link())
        window = z.find_test_window()
        road.trace.wait_next("client_question1_painted")
        z.take_test(window, z.SAMPLE_ANSWERS[:k])

        def answers_kept():
            text = self.progress.read_bytes() if self.progress.exists() else b""
            return text.count(b"\nanswer ") == k and text.endswith(b"\n")

        z.wait_for(f"answer {k} in {self.progress.name}", answers_kept)
        pid, = road.test_client_pids()
        os.kill(pid, signal.SIGKILL)
        road.wait_test_client_gone()

    def answer_resume_question(self, *keys, screenshot=None):
        self.road.trace.wait_next("client_resume_asked")
        box = z.Window.find(self.RESUME_QUESTION)
        if FRAMEBUFFER and screenshot:
            time.sleep(0.3)  # painted
            z.Screen(FRAMEBUFFER).save_png(
                pathlib.Path(BUILD) / "artifacts" / "e2e" / f"{screenshot}.png")
        box.focus()
        box.key(*keys)

    def finish(self, window):
        """The result reached the server; the click on the result ends the program."""
        record = self.end_recorded_sample(window)
        self.assertEqual(record["rawTarget"], self.SAMPLE_TARGET)
        self.assertFalse(self.progress.exists())
        return self.road.result_txt()

    def straight_result(self):
        """Result.txt of the sample test taken again on this computer, in one go."""
        road = self.road
        result_file = road.work / "Result.txt"
        result_file.unlink()
        road.start_launcher(z.link())
        window = self.take_sample_test()
        z.wait_for("Result.txt of the test in one go", result_file.exists, timeout=20)
        time.sleep(0.5)
        window.click(*z.RESULT_PICTURE)
        road.wait_test_client_gone()
        return result_file.read_bytes()

    def test_killed_test_goes_on_where_it_stopped(self):
        road = self.road.start_server()
        self.kill_after(3)
        road.start_launcher(z.link())
        # "이어서 하기", the default button
        self.answer_resume_question("Return", screenshot="resume_question")
        road.trace.wait_next("client_resumed_question_painted")
        window = z.find_test_window()
        z.take_test(window, z.SAMPLE_ANSWERS[3:])
        lines = self.finish(window).split(b"\r\n")
        self.assertEqual(road.trace.count("client_question1_painted"), 1)
        # Result.txt is that of the test taken in one go, with one line more before question 4.
        resumed = [i for i, line in enumerate(lines)
                   if line.startswith("-- 이어서 하기".encode("cp949"))]
        self.assertEqual(len(resumed), 1)
        at, = resumed
        self.assertRegex(lines.pop(at).decode("cp949"),
                         r"^-- 이어서 하기: 답한 문제 3/6, 걸린 시간 00:0\d:\d\d$")
        straight = self.straight_result().split(b"\r\n")
        self.assertEqual(lines, straight)
        self.assertEqual(straight[at], b"*** TIMER QNO=4/6")

    def test_killed_test_started_over_begins_at_question_one(self):
        road = self.road.start_server()
        self.kill_after(2)
        road.start_launcher(z.link())
        self.answer_resume_question("Tab", "Return")  # "처음부터"
        window = self.take_sample_test()
        # An ordinary run from question 1: the Result.txt of the test taken in one go.
        self.assertEqual(self.finish(window), self.straight_result())

    def test_package_changed_on_the_server_starts_from_question_one(self):
        packages = self.road.tmp / "packages"
        shutil.copytree(z.ROOT / "devserver" / "packages", packages)
        road = self.road.start_server(packages)
        self.kill_after(2)
        # The teacher moved the due date: the package differs by a byte.
        package = packages / "1001.txt"
        before = package.read_bytes()
        package.write_bytes(before.replace(b"<DUEDATE>2026-12-31<", b"<DUEDATE>2027-01-31<"))
        self.assertNotEqual(package.read_bytes(), before)
        road.start_launcher(z.link())
        window = self.take_sample_test()
        self.assertEqual(road.trace.count("client_resume_asked"), 0)
        set_aside = road.media / "TestProgress.setaside.txt"
        self.assertEqual(set_aside.read_bytes().count(b"\nanswer "), 2)
        result = self.finish(window)
        self.assertIn(f">>>SETASIDE=progress of another test -> {set_aside}".encode(), result)


def main():
    global BUILD, FRAMEBUFFER
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--framebuffer", help="the X server's -fbdir, for screenshots")
    args, rest = parser.parse_known_args()
    BUILD = args.build
    FRAMEBUFFER = args.framebuffer
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
