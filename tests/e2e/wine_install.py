#!/usr/bin/env python3
"""The Windows installers under Wine, each way a school installs, on a fresh computer each.

The ways: the NSIS setup per-machine (elevated, as every process under Wine is), the NSIS setup
per-user (/CurrentUser) and the MSI (msiexec /i /qn). For each:
  1. the silent install (into a folder given on the command line, or the way's default) puts
     the deploy folder's files, byte for byte, into the install folder (the launcher's with the
     test client's in testclient\\) beside the installer's own, writes the zurun scheme's keys
     exactly as the launcher writes them, in the classes of the machine or of the user, and one
     uninstall entry; it writes nothing into any My Documents;
  2. a second student, who installed nothing, opens a zurun: link through the registered command:
     the launcher makes the student's copy of the test client in My Documents\\ZUNTA (the master,
     byte for byte, and the list of its files), and the student takes the development server's
     sample test to a recorded study log; a second link finds the copy made;
  3. the student's files are then laid beside the copy: the media folder with the study package,
     a study log the server has not taken (outbox) and a progress file, and Result.txt;
  4. a newer installer of the same kind (0.1.1, built from the deploy folder with one plugin of
     the test client changed, as a newer build changes files), given no folder, replaces the
     installed one in place: one entry, the new version, the same folder, the student's files as
     they were; the next link makes the student's copy again, of the newer master;
  5. the silent uninstall takes the program files, the folder, the scheme and the entry, and the
     uninstalling student's copy of the test client (NSIS), never the student's files.
The figures (installer sizes, install, first-link, second-link, upgrade and uninstall times) go
to the log.

Usage: python3 tests/e2e/wine_install.py <folder> --linux-build DIR --type-helper EXE
                                         --artifacts DIR [InstallTest.test_<way>]
  <folder>: the output of scripts/windows-installer (deploy/, ZUNTA_Setup-<version>.exe,
  ZUNTA-<version>.msi, test-certificate/); the ways: nsis_per_machine, nsis_per_user, msi.
"""
import argparse
import dataclasses
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import wine_road  # noqa: E402
import zunta_road as z  # noqa: E402
from wine_prefix import windows_path  # noqa: E402

ARGS = None
NEWER = "0.1.1"
# The file of the test client that the newer version changes: bytes appended to a plugin DLL
# leave it loadable, and no signature covers it.
CHANGED = pathlib.Path("imageformats") / "qico.dll"
STUDENT = "student2"

UNINSTALL = r"Software\Microsoft\Windows\CurrentVersion\Uninstall"
SCHEME = r"Software\Classes\ZURUN"


def scheme_keys(program_folder):
    """The keys the launcher writes when started without a link (platform/registry_scheme.cpp)."""
    return {
        "": {"": "URL:ZURUN (ZUNTA Launcher)", "EditFlags": 2, "Source Filter": "",
             "URL Protocol": ""},
        "shell": {},
        r"shell\open": {},
        r"shell\open\command": {"": f'"{program_folder}\\ZUNTA_Run.exe" %1'},
    }


@dataclasses.dataclass
class Way:
    """One way of installing: the installer file, its commands and where it puts things."""
    name: str
    pattern: str  # the installer's file name in the installer folder
    build: str  # the script that builds it from the installer folder's deploy/
    switches: list
    root: str  # the root key of the scheme and the uninstall entry: HKLM or HKCU
    own_files: set  # the installer's files in the install folder, beside the deployed
    takes_users_copy: bool  # whether the uninstall takes the uninstalling user's copy
    keeps_other_kind: bool  # whether an install of the other kind may be beside it
    folder: str = None  # an install folder given at the first install, else the default

    def install(self, road, installer, folder=None):
        """`folder`: the install folder to give on the command line."""
        if installer.suffix == ".msi":
            chosen = [f"INSTALLDIR={folder}"] if folder else []
            return road.machine.wine("msiexec", "/i", windows_path(installer), "/qn",
                                     *self.switches, *chosen, timeout=300)
        # /D= goes last, unquoted, however many spaces: one argument per word under Wine, which
        # would quote an argument with a space in it.
        chosen = f"/D={folder}".split(" ") if folder else []
        return road.machine.wine(windows_path(installer), "/S", *self.switches, *chosen,
                                 timeout=300)

    def uninstall(self, road, installer, folder):
        if installer.suffix == ".msi":
            return road.wine("msiexec", "/x", windows_path(installer), "/qn", timeout=300)
        # The uninstaller copies itself to a temporary folder, starts the copy with
        # "_?=<install folder>" and returns at once; the test does that itself and waits for
        # the copy. The folder is the raw rest of the command line, unquoted, while Wine quotes
        # an argument that holds a space: the folder goes as one argument per word.
        shutil.copy(road.program_folder / "uninstall.exe", road.machine.drive_c / "uninstall.exe")
        return road.wine(r"C:\uninstall.exe", "/S", *f"_?={folder}".split(" "), timeout=300)

    def program_folder(self, road):
        """The install folder, as Windows names it."""
        if self.folder:
            return self.folder
        if self.root == "HKCU":
            return road.machine.documents_windows.removesuffix(r"\Documents") + \
                r"\AppData\Local\Programs\ZUNTA"
        return r"C:\Program Files\ZUNTA"


# The upgrade is started without a folder: it must find the installed one, also when that is
# not the default.
WAYS = [
    Way("nsis_per_machine", "ZUNTA_Setup-*.exe", "windows-nsis", [], "HKLM", {"uninstall.exe"},
        True, True, folder=r"C:\School Programs\ZUNTA"),
    Way("nsis_per_user", "ZUNTA_Setup-*.exe", "windows-nsis", ["/CurrentUser"], "HKCU",
        {"uninstall.exe"}, True, True),
    Way("msi", "ZUNTA-*.msi", "windows-msi", [], "HKLM", set(), False, False,
        folder=r"C:\Apps\ZUNTA"),
]


def files_under(folder):
    return {p.relative_to(folder) for p in folder.rglob("*") if p.is_file()}


def documents_content(documents):
    """Every file and folder in a My Documents (folders too: the earlier installer made an empty
    media folder), but the dot folders: the installing user's My Documents is the Unix home under
    Wine, where Wine's own desktop integration notes the scheme's keys."""
    return {p for p in documents.rglob("*")
            if not p.relative_to(documents).parts[0].startswith(".")}


def listing(paths):
    return ", ".join(sorted(str(p) for p in paths)) or "nothing"


class Clock:
    """The figures of one way, for the log."""

    def __init__(self, way):
        self.way = way
        self.figures = []
        self.began = self.started = time.monotonic()

    def start(self):
        self.started = time.monotonic()

    def done(self, what):
        self.figures.append(f"{what} {time.monotonic() - self.started:.1f} s")

    def note(self, text):
        self.figures.append(text)

    def print(self):
        print(f"wine install, {self.way}: " + ", ".join(self.figures)
              + f"; the whole way {time.monotonic() - self.began:.1f} s", file=sys.stderr)


class InstallTest(unittest.TestCase):
    longMessage = False  # the messages below say what went wrong, with the values

    @classmethod
    def setUpClass(cls):
        cls.folder = ARGS.folder
        cls.deploy = cls.folder / "deploy"
        cls.tmp = pathlib.Path(tempfile.mkdtemp(prefix="zunta-wine-install."))
        cls.newer = {}  # the newer installer by build script, built once

    @classmethod
    def tearDownClass(cls):
        for build, _ in cls.newer.values():
            if build.poll() is None:  # a way failed before it: the script and its makensis go
                os.killpg(build.pid, signal.SIGKILL)
                build.wait()
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def start_newer_build(self, way):
        """Builds the newer installer of the way's kind from the deploy folder with CHANGED
        changed, beside the Wine steps that go first."""
        if way.build not in self.newer:
            out = self.tmp / way.build
            out.mkdir()
            shutil.copytree(self.deploy, out / "deploy")
            with (out / "deploy" / "testclient" / CHANGED).open("ab") as changed:
                changed.write(b"\0newer build\0")
            (out / "test-certificate").symlink_to(self.folder / "test-certificate")
            with (out / "build.log").open("w") as log:
                build = subprocess.Popen(
                    ["bash", str(z.ROOT / "scripts" / way.build), str(out), NEWER],
                    stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
            self.newer[way.build] = (build, out)

    def newer_installer(self, way):
        build, out = self.newer[way.build]
        code = build.wait(600)
        self.assertEqual(code, 0, f"scripts/{way.build} {NEWER} failed:\n"
                                  + (out / "build.log").read_text()[-3000:])
        return self.one_installer(out, way)

    def one_installer(self, folder, way):
        found = sorted(folder.glob(way.pattern))
        self.assertEqual(len(found), 1, f"{folder} should hold one {way.pattern}, not "
                                        f"{listing(p.name for p in found)}")
        return found[0]

    # -- what is installed ----------------------------------------------------------------
    def assert_installed_as_deployed(self, road, way, deploy=None):
        deploy = deploy or self.deploy
        installed = road.program_folder
        self.assertTrue(installed.is_dir(), f"nothing installed in {installed}")
        want = files_under(deploy / "launcher") | {
            pathlib.Path("testclient") / p for p in files_under(deploy / "testclient")}
        have = files_under(installed)
        self.assertFalse(want - have,
                         f"deployed files missing in {installed}: {listing(want - have)}")
        own = {pathlib.Path(p) for p in way.own_files}
        self.assertEqual(have - want, own, f"{installed} should hold the deployed files and "
                                           f"{listing(own)}, but holds besides them: "
                                           f"{listing(have - want)}")

        def deployed(p):
            side = "testclient" if p.parts[0] == "testclient" else "launcher"
            return deploy / side / (p.relative_to("testclient") if side == "testclient" else p)

        changed = {p for p in want if deployed(p).read_bytes() != (installed / p).read_bytes()}
        self.assertFalse(changed, f"installed files differ from the deployed: {listing(changed)}")

    def assert_registered(self, road, way, version):
        """The scheme and one uninstall entry, below the way's root only."""
        pc = road.machine
        other = "HKCU" if way.root == "HKLM" else "HKLM"
        keys = pc.registry_tree(f"{way.root}\\{SCHEME}")
        want = scheme_keys(road.program_folder_windows)
        self.assertEqual(keys, want, f"the keys below {way.root}\\{SCHEME} should be {want}, "
                                     f"not {keys}")
        self.assertIsNone(pc.registry_tree(f"{other}\\{SCHEME}"),
                          f"a {way.name} install wrote the zurun scheme below {other} too")
        if way.root == "HKLM":  # where a browser finds it for every user
            self.assertEqual(pc.registry_tree(r"HKCR\ZURUN"), want, "HKCR\\ZURUN")
        entries = self.entries(road)
        self.assertEqual([(root, values.get("DisplayVersion")) for root, _, values in entries],
                         [(way.root, version)], f"the uninstall entries named ZUNTA: {entries}")

    def entries(self, road):
        """The uninstall entries named ZUNTA, below both roots: (root, key, values)."""
        found = []
        for root in ("HKLM", "HKCU"):
            tree = road.machine.registry_tree(f"{root}\\{UNINSTALL}") or {}
            found += [(root, key, values) for key, values in tree.items()
                      if "\\" not in key and values.get("DisplayName") == "ZUNTA"]
        return found

    # -- the student's side ---------------------------------------------------------------
    def assert_copy_of_master(self, road, deploy=None):
        """The student's copy: the master, byte for byte, and the list naming its files."""
        master = (deploy or self.deploy) / "testclient"
        want = files_under(master)
        owned = {"media", "ZUNTA_RUN", "Result.txt", "ZUNTA_Test.files"}
        have = {p for p in files_under(road.install_folder) if p.parts[0] not in owned}
        self.assertEqual(have, want, f"the copy in {road.install_folder}: missing "
                                     f"{listing(want - have)}, besides {listing(have - want)}")
        changed = {p for p in want
                   if (master / p).read_bytes() != (road.install_folder / p).read_bytes()}
        self.assertFalse(changed, f"the copy differs from the master in {listing(changed)}")
        lines = (road.install_folder / "ZUNTA_Test.files").read_text().splitlines()[1:]
        named = {pathlib.Path(line.rsplit("\t", 1)[-1]) for line in lines}
        self.assertEqual(named, want, "ZUNTA_Test.files should name every copied file")
        staging = road.install_folder / "ZUNTA_RUN" / "testclient.new"
        self.assertFalse(staging.exists(), f"the copy left {staging} behind")

    def students_files(self, road):
        """The student's own files beside the copy, laid (again) as a test leaves them: the
        study package, a study log the server has not taken, a progress file, Result.txt.
        Returns them with their bytes."""
        self.assertTrue((road.media / "MyDataStudy.txt").exists(), "no study package in media")
        (road.media / "StudyLogOutbox.txt").write_bytes(
            b"/admin/api_sendlog.php?idkey=1001&testidkey=1&uid=student01&tcnt=6&scnt=6&stat=Y"
            b"&odap=OOOOOO\r\n")
        (road.media / "TestProgress.txt").write_bytes(b"ZUNTA progress 1\r\nidkey=1001\r\n")
        (road.install_folder / "Result.txt").write_bytes((road.work / "Result.txt").read_bytes())
        return {p: p.read_bytes() for p in [*road.media.rglob("*"), road.install_folder /
                                            "Result.txt"] if p.is_file()}

    def assert_kept(self, files, what):
        gone = {p for p in files if not p.exists()}
        self.assertFalse(gone, f"{what} took the student's {listing(gone)}")
        changed = {p for p in files if p.read_bytes() != files[p]}
        self.assertFalse(changed, f"{what} changed the student's {listing(changed)}")

    def link_to_question_1(self, road, clock, what, uid="student01"):
        """Opens a link; the time until the test client has painted its first question."""
        clock.start()
        road.open_link(z.link(uid=uid))
        try:
            road.trace.wait_next("client_question1_painted", timeout=90)
        except z.RoadError:
            road.shot(f"wine_install_{what.replace(' ', '_')}_failed.png")
            trace = road.trace.path.read_text() if road.trace.path.exists() else "(no trace)"
            self.fail(f"{what}: no question painted within 90 s; the trace:\n{trace}")
        clock.done(what)
        return z.Window.find(z.TEST_WINDOW, timeout=30)

    def other_kind_installed(self, road, way):
        """The keys of an install of the other kind in another folder, as the setup writes them
        (a per-user install beside a per-machine one, or the reverse): (root, its scheme)."""
        pc = road.machine
        other = "HKCU" if way.root == "HKLM" else "HKLM"
        folder = r"C:\Other Programs\ZUNTA"
        for key, value in [(SCHEME, ["/ve", "/d", "URL:ZURUN (ZUNTA Launcher)"]),
                           (SCHEME + r"\shell\open\command",
                            ["/ve", "/d", f'"{folder}\\ZUNTA_Run.exe" %1']),
                           (UNINSTALL + r"\ZUNTA", ["/v", "DisplayName", "/d", "ZUNTA"]),
                           (UNINSTALL + r"\ZUNTA", ["/v", "InstallLocation", "/d", folder])]:
            added = pc.wine("reg", "add", f"{other}\\{key}", *value, "/f")
            self.assertEqual(added.returncode, 0, f"reg add {other}\\{key} failed")
        return other, pc.registry_tree(f"{other}\\{SCHEME}")

    def end_test_client(self, road):
        """Ends the test client, and waits for the launcher to end: an installer cannot replace
        or remove a program that runs."""
        # Through Windows: a process killed from outside leaves Wine waiting on it for seconds.
        road.wine("taskkill", "/f", "/im", "ZUNTA_Test.EXE")
        z.wait_for("the test client and the launcher to end",
                   lambda: not road.test_client_pids() and not road.pids("ZUNTA_Run.exe"),
                   timeout=30)

    # -- the ways -------------------------------------------------------------------------
    def check_way(self, way):
        installer = self.one_installer(self.folder, way)
        clock = Clock(way.name)
        self.addCleanup(clock.print)
        clock.note(f"{installer.name} {installer.stat().st_size / 2**20:.1f} MiB")
        self.start_newer_build(way)
        clock.start()
        road = wine_road.WineRoad(name=f"zunta-wine-{way.name}")
        self.addCleanup(road.close)
        clock.done("wineboot")
        pc = road.machine
        road.start_server()
        everyones = [pc.documents, pc.drive_c / "users" / "Public" / "Documents"]
        before = {d: documents_content(d) for d in everyones}

        # 1. The silent install.
        clock.start()
        install = way.install(road, installer, way.folder)
        clock.done("install")
        self.assertEqual(install.returncode, 0,
                         f"the silent install failed with code {install.returncode}")
        road.install(way.program_folder(road))
        road.user_classes = way.root == "HKCU"
        self.assert_installed_as_deployed(road, way)
        self.assert_registered(road, way, installer.stem.split("-")[-1])
        for documents in everyones:
            new = documents_content(documents) - before[documents]
            self.assertFalse(new, f"the install wrote into {documents}: {listing(new)}")

        # 2. A student who installed nothing: the copy at the first link, the whole test.
        road.become(STUDENT)
        window = self.link_to_question_1(road, clock, "first link to question 1")
        self.assertEqual(road.trace.count("launcher_copied_client"), 1)
        self.assert_copy_of_master(road)
        road.take_test(window, shots={1: f"wine_{way.name}_{STUDENT}_question1.png"})
        records = z.wait_for("the study log on the server", lambda: road.results(), timeout=60)
        self.assertEqual([(r["uid"], r["odap"]) for r in records], [("student01", "OOOXOX")])
        window.click(*z.RESULT_PICTURE)
        z.wait_for("the test client to end", lambda: not road.test_client_pids(), timeout=30)
        z.wait_for("Result.txt", lambda: (road.work / "Result.txt").exists(), timeout=10)
        # A second link: the copy is there.
        self.link_to_question_1(road, clock, "second link to question 1", uid="student03")
        self.assertEqual(road.trace.count("launcher_copied_client"), 1,
                         "the copy was made again at the second link")
        self.end_test_client(road)

        # 3. and 4. The student's files, and a newer installer over the installed one.
        files = self.students_files(road)
        newer = self.newer_installer(way)
        clock.note(f"{newer.name} {newer.stat().st_size / 2**20:.1f} MiB")
        clock.start()
        upgrade = way.install(road, newer)
        clock.done("upgrade")
        self.assertEqual(upgrade.returncode, 0,
                         f"the upgrade failed with code {upgrade.returncode}")
        newer_deploy = self.newer[way.build][1] / "deploy"
        self.assert_installed_as_deployed(road, way, newer_deploy)
        self.assert_registered(road, way, NEWER)
        self.assert_kept(files, "the upgrade")
        started = road.trace.count("launcher_starts_client")
        road.open_link(z.link(uid="student04"))
        z.wait_for("the upgraded launcher to start the test client",
                   lambda: road.trace.count("launcher_starts_client") > started, timeout=90)
        self.assertEqual(road.trace.count("launcher_copied_client"), 2,
                         "the student's copy was not made again of the newer master")
        self.assert_copy_of_master(road, newer_deploy)
        self.end_test_client(road)

        # 5. The silent uninstall, by the student; an install of the other kind keeps its keys.
        files = self.students_files(road)
        other = self.other_kind_installed(road, way) if way.keeps_other_kind else None
        clock.start()
        uninstall = way.uninstall(road, newer, road.program_folder_windows)
        clock.done("uninstall")
        self.assertEqual(uninstall.returncode, 0,
                         f"the silent uninstall failed with code {uninstall.returncode}")
        left = files_under(road.program_folder) if road.program_folder.exists() else set()
        self.assertFalse(road.program_folder.exists(),
                         f"the uninstall left {road.program_folder} with {listing(left)}")
        for root in ("HKLM", "HKCU"):
            keys = pc.registry_tree(f"{root}\\{SCHEME}")
            if other and root == other[0]:
                self.assertEqual(keys, other[1],
                                 f"the uninstall changed the zurun scheme of the install below "
                                 f"{root}, in another folder")
            else:
                self.assertIsNone(keys, f"the uninstall left the zurun scheme below {root}")
        if way.root == "HKLM":
            self.assertIsNone(pc.registry_tree(r"HKCR\ZURUN"), "the uninstall left HKCR\\ZURUN")
        entries = [(root, key) for root, key, _ in self.entries(road)]
        self.assertEqual(entries, [(other[0], "ZUNTA")] if other else [],
                         f"the uninstall should take its own entry, and only that: {entries}")
        self.assert_kept(files, "the uninstall")
        if way.takes_users_copy:
            program = files_under(self.deploy / "testclient") | {pathlib.Path("ZUNTA_Test.files")}
            left = {p for p in program if (road.install_folder / p).exists()}
            self.assertFalse(left, f"the uninstall left the student's copy: {listing(left)}")


for _way in WAYS:
    setattr(InstallTest, f"test_{_way.name}", lambda self, way=_way: self.check_way(way))


if __name__ == "__main__":
    parser = argparse.ArgumentParser(usage=__doc__.split("Usage: ")[1])
    parser.add_argument("folder", type=pathlib.Path)
    parser.add_argument("--linux-build", type=pathlib.Path, required=True)
    parser.add_argument("--type-helper", type=pathlib.Path, required=True)
    parser.add_argument("--artifacts", type=pathlib.Path, required=True)
    ARGS, rest = parser.parse_known_args()
    ARGS.folder = ARGS.folder.resolve()
    ARGS.deploy = ARGS.folder / "deploy"
    wine_road.configure(ARGS)
    unittest.main(argv=[sys.argv[0], *rest])
