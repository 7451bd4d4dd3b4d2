#!/usr/bin/env python3
"""The Windows installer and its uninstaller, run silently on a fresh Windows under Wine.

The installer must put the launcher with its runtime in Program Files\\ZUNTA and the test client
with its runtime in My Documents\\ZUNTA, file for file as the deploy folder holds them; its start
of the launcher must register the zurun scheme; both installed programs must start from there
and show their windows (which loads their Qt plugins): the launcher its failure for a link to a
server that is down, the test client its question page for a study package in its media folder.
With a student's files beside them (the media folder with the study package and the outbox,
Result.txt), the uninstaller must take every program file, the scheme and its own entry, and
leave the student's files as they were.

Usage: python3 tests/e2e/wine_install.py <folder>
  <folder>: the output of scripts/windows-installer (ZUNTA_Setup-<version>.exe and deploy/).
"""
import pathlib
import shutil
import sys
import time
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import zunta_road as z  # noqa: E402
from wine_prefix import WinePrefix, windows_path  # noqa: E402

FOLDER = None

PROGRAM_FOLDER = r"C:\Program Files\ZUNTA"
LAUNCHER = PROGRAM_FOLDER + r"\ZUNTA_Run.exe"
SCHEME_COMMAND = f'"{LAUNCHER}" %1'
SCHEME_KEY = r"HKCR\ZURUN"
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\ZUNTA"
PACKAGE = z.ROOT / "tests/data/testclient/run_basic/media/MyDataStudy.txt"


def files_under(folder):
    return {p.relative_to(folder) for p in folder.rglob("*") if p.is_file()}


def listing(paths):
    return ", ".join(sorted(str(p) for p in paths)) or "nothing"


class Steps:
    """Times the steps, for the log."""

    def __init__(self):
        self.started = self.last = time.monotonic()

    def done(self, what):
        now = time.monotonic()
        print(f"wine install: {what} in {now - self.last:.1f} s", file=sys.stderr)
        self.last = now


class InstallerTest(unittest.TestCase):
    longMessage = False  # the messages below say what went wrong, with the values

    def assert_installed_as_deployed(self, deployed, installed, extra):
        self.assertTrue(installed.is_dir(), f"the installer made no {installed}")
        want, have = files_under(deployed), files_under(installed)
        self.assertFalse(want - have,
                         f"deployed files missing in {installed}: {listing(want - have)}")
        self.assertEqual(have - want, {pathlib.Path(e) for e in extra},
                         f"{installed} should hold the deployed files and {listing(extra)}, "
                         f"but holds besides them: {listing(have - want)}")
        changed = {p for p in want if (deployed / p).read_bytes() != (installed / p).read_bytes()}
        self.assertFalse(changed, f"installed files differ from the deployed: {listing(changed)}")

    def assert_window_shown(self, what, process, trace, event):
        """`process` shows its window (the trace gets `event`) and is then ended."""
        try:
            deadline = time.monotonic() + 60
            while trace.count(event) == 0:
                code = process.poll()
                self.assertIsNone(code, f"the installed {what} ended with code {code} before "
                                        f"showing its window: DLLs or plugins missing?")
                if time.monotonic() > deadline:
                    self.fail(f"the installed {what} showed no window within 60 s (a missing Qt "
                              f"plugin stops a program with a message box)")
                time.sleep(0.05)
        finally:
            process.kill()
            process.wait(30)

    def test_install_start_and_uninstall_keeping_the_students_files(self):
        installers = sorted(FOLDER.glob("ZUNTA_Setup-*.exe"))
        self.assertEqual(len(installers), 1, f"{FOLDER} should hold one ZUNTA_Setup-<version>.exe, "
                                             f"not {listing(installers)}")
        deploy = FOLDER / "deploy"
        steps = Steps()
        pc = WinePrefix("zunta-wine-install")
        self.addCleanup(pc.close)
        steps.done("wineboot")
        programs = pc.drive_c / "Program Files" / "ZUNTA"
        client = pc.documents / "ZUNTA"
        media = client / "media"

        install = pc.wine(windows_path(installers[0]), "/S", timeout=300)
        self.assertEqual(install.returncode, 0,
                         f"the silent install failed with code {install.returncode}")
        steps.done("silent install")
        self.assert_installed_as_deployed(deploy / "launcher", programs, {"uninstall.exe"})
        self.assert_installed_as_deployed(deploy / "testclient", client, set())
        self.assertTrue(media.is_dir(), "the installer made no media folder")
        command = pc.registry_default(SCHEME_KEY + r"\shell\open\command")
        self.assertEqual(command, SCHEME_COMMAND, f"the zurun scheme should open the installed "
                                                  f"launcher with {SCHEME_COMMAND}, not {command}")
        self.assertTrue(pc.key_exists(UNINSTALL_KEY), "the uninstaller is not in the system's list")

        rerun = pc.wine(LAUNCHER)
        self.assertEqual(rerun.returncode, 0, f"the installed launcher, started without "
                                              f"parameters, failed with code {rerun.returncode}")
        trace = z.Trace(pc.tmp / "trace.txt")
        work = pc.tmp / "work"  # the folder a link is opened from
        work.mkdir()
        env = {"ZUNTA_TRACE_FILE": windows_path(trace.path),
               "ZUNTA_SERVER_URL": f"http://127.0.0.1:{z.free_port()}"}
        self.assert_window_shown("launcher", pc.start(LAUNCHER, z.link(), env=env, cwd=work),
                                 trace, "launcher_failure_shown")
        server = env["ZUNTA_SERVER_URL"]
        (media / "MyDataStudy.txt").write_text(
            PACKAGE.read_text(encoding="utf-8").replace("{SERVER}", server), encoding="utf-8")
        client_program = pc.documents_windows + r"\ZUNTA\ZUNTA_Test.EXE"
        self.assert_window_shown("test client", pc.start(client_program, env=env, cwd=work),
                                 trace, "client_window_shown")
        steps.done("installed programs started")

        # The student's files: the media folder as the test client left it, a study log the
        # server has not taken yet, the run log of the last test.
        (media / "StudyLogOutbox.txt").write_text(
            "/admin/api_sendlog.php?idkey=1001&testidkey=1&uid=student01&tcnt=6&scnt=6&stat=Y"
            "&odap=OOOOOO\r\n")
        (client / "Result.txt").write_text("Memo1\n")
        students = {p: p.read_bytes() for p in [*media.rglob("*"), client / "Result.txt"]
                    if p.is_file()}

        # The uninstaller copies itself to a temporary folder, starts the copy with
        # "_?=<install folder>" and returns at once; the test does that itself and waits for the
        # copy. The folder is the raw rest of the command line, unquoted, while Wine quotes an
        # argument that holds a space: the folder goes as one argument per word.
        shutil.copy(programs / "uninstall.exe", pc.drive_c / "uninstall-copy.exe")
        uninstall = pc.wine(r"C:\uninstall-copy.exe", "/S", *f"_?={PROGRAM_FOLDER}".split(" "))
        self.assertEqual(uninstall.returncode, 0,
                         f"the silent uninstall failed with code {uninstall.returncode}")
        steps.done("silent uninstall")
        left = files_under(programs) if programs.exists() else set()
        self.assertFalse(programs.exists(),
                         f"the uninstaller left {programs} with {listing(left)}")
        deployed = {p.relative_to(deploy / "testclient")
                    for p in (deploy / "testclient").rglob("*")}
        left = {p for p in deployed if (client / p).exists()}
        self.assertFalse(left, f"the uninstaller left in {client}: {listing(left)}")
        self.assertFalse(pc.key_exists(SCHEME_KEY), "the uninstaller left the zurun scheme")
        self.assertFalse(pc.key_exists(UNINSTALL_KEY),
                         "the uninstaller left its entry in the system's list")
        gone = {p for p in students if not p.exists()}
        self.assertFalse(gone, f"the uninstaller took the student's {listing(gone)}")
        changed = {p for p in students if p.read_bytes() != students[p]}
        self.assertFalse(changed, f"the uninstaller changed the student's {listing(changed)}")
        steps.done("checks")
        print(f"wine install: {time.monotonic() - steps.started:.1f} s in all", file=sys.stderr)


if __name__ == "__main__":
    if len(sys.argv) < 2 or sys.argv[1].startswith("-"):
        sys.exit(__doc__.split("Usage: ")[1])
    FOLDER = pathlib.Path(sys.argv[1]).resolve()
    unittest.main(argv=[sys.argv[0], *sys.argv[2:]])
