"""The Windows Installer package that scripts/windows-msi builds, read back with msitools (no
Windows needed): where every deployed file goes, the scheme keys, the upgrade rows, the
signature, and the refusal of folders and versions it cannot package.

Usage: python3 tests/e2e/windows_msi_test.py [unittest options]
"""
import pathlib
import shutil
import subprocess
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
SCRIPT = ROOT / "scripts" / "windows-msi"

# A deploy folder of stand-ins laid out as scripts/windows-deploy lays it out. Some runtime files
# of the test client are byte for byte the launcher's (carried once, copied at install), one is
# not; imageformats\ of the test client holds nothing but such copies.
DEPLOY = {
    "launcher/ZUNTA_Run.exe": b"launcher program",
    "launcher/ZUNTA_Run.png": b"splash picture",
    "launcher/Qt6Core.dll": b"shared core library",
    "launcher/platforms/qwindows.dll": b"launcher's platform plugin",
    "launcher/imageformats/qgif.dll": b"shared picture plugin",
    "testclient/ZUNTA_Test.EXE": b"test client program",
    "testclient/Qt6Core.dll": b"shared core library",
    "testclient/platforms/qwindows.dll": b"test client's platform plugin",
    "testclient/imageformats/qgif.dll": b"shared picture plugin",
}

# The keys the launcher itself writes when it registers the scheme (root 2: HKLM).
SCHEME_KEYS = {
    (2, r"Software\Classes\ZURUN", "", "URL:ZURUN (ZUNTA Launcher)"),
    (2, r"Software\Classes\ZURUN", "EditFlags", "#2"),
    (2, r"Software\Classes\ZURUN", "Source Filter", ""),
    (2, r"Software\Classes\ZURUN", "URL Protocol", ""),
    (2, r"Software\Classes\ZURUN\shell\open\command", "", '"[INSTALLDIR]ZUNTA_Run.exe" %1'),
    # Where the package went, read back (AppSearch) by an upgrade and an uninstall.
    (2, r"Software\ZUNTA", "InstallDir", "[INSTALLDIR]"),
}

# Upgrade row attributes.
ONLY_DETECT, MIN_INCLUSIVE, MAX_INCLUSIVE = 2, 256, 512


def write_deploy(folder, files):
    for rel, data in files.items():
        path = folder / "deploy" / rel
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)


def build(folder, *version):
    return subprocess.run(["bash", str(SCRIPT), str(folder), *version], capture_output=True,
                          text=True, timeout=300)


def table(msi, name):
    """The rows of a table as lists of strings (msiinfo's three header lines dropped); none
    when the package has no such table."""
    tables = subprocess.run(["msiinfo", "tables", str(msi)], capture_output=True, text=True,
                            check=True).stdout.split()
    if name not in tables:
        return []
    text = subprocess.run(["msiinfo", "export", str(msi), name], capture_output=True, text=True,
                          check=True).stdout.replace("\r", "")
    return [line.split("\t") for line in text.split("\n")[3:] if line]


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = pathlib.Path(tempfile.mkdtemp(prefix="zunta-msi."))
        cls.out = cls.tmp / "installer"
        write_deploy(cls.out, DEPLOY)
        run = build(cls.out, "0.1.0")
        if run.returncode != 0:
            raise AssertionError(f"windows-msi failed: {run.stderr}")
        cls.msi = cls.out / "ZUNTA-0.1.0.msi"

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def install_paths(self):
        """Directory ids -> paths below the install folder."""
        rows = {row[0]: (row[1], row[2].split("|")[-1]) for row in table(self.msi, "Directory")}

        def path(directory):
            if directory == "INSTALLDIR":
                return ""
            parent, name = rows[directory]
            above = path(parent)
            return above if name == "." else f"{above}{name}/"
        return {directory: path(directory) for directory in rows
                if self._below_install(rows, directory)}

    @staticmethod
    def _below_install(rows, directory):
        while directory in rows:
            if directory == "INSTALLDIR":
                return True
            directory = rows[directory][0]
        return False

    def test_every_deployed_file_is_installed_in_its_place_and_carried_once(self):
        extracted = self.tmp / "extracted"
        subprocess.run(["msiextract", "-C", str(extracted), str(self.msi)], check=True,
                       capture_output=True)
        installed = {str(p.relative_to(extracted / "ZUNTA")): p.read_bytes()
                     for p in (extracted / "ZUNTA").rglob("*") if p.is_file()}
        files = {row[0]: row for row in table(self.msi, "File")}
        components = {row[0]: row[2] for row in table(self.msi, "Component")}
        paths = self.install_paths()
        copies = {}
        for _, component, source, name, folder in table(self.msi, "DuplicateFile"):
            original = files[source]
            original_path = paths[components[original[1]]] + original[2].split("|")[-1]
            self.assertNotIn(paths[folder] + name, copies)
            # Owned by a component of its own folder: the uninstall removes that folder too.
            self.assertEqual(components[component], folder)
            copies[paths[folder] + name] = installed[original_path]
        self.assertFalse(set(copies) & set(installed), "a file both carried and copied")

        expected = {rel.split("/", 1)[1] if rel.startswith("launcher/") else rel: data
                    for rel, data in DEPLOY.items()}
        self.assertEqual({**installed, **copies}, expected)
        # Each identical runtime file is in the package's cabinet once.
        self.assertEqual(set(copies), {"testclient/Qt6Core.dll", "testclient/imageformats/qgif.dll"})

    def test_scheme_keys_are_the_launchers_own(self):
        rows = {(int(root), key, name, value)
                for _, root, key, name, value, _ in table(self.msi, "Registry")}
        self.assertEqual(rows, SCHEME_KEYS)

    def test_a_newer_or_same_version_replaces_an_older_and_a_downgrade_is_refused(self):
        rows = {row[6]: row for row in table(self.msi, "Upgrade")}
        code = dict(table(self.msi, "Property"))["UpgradeCode"]
        upgrade, downgrade = rows["WIX_UPGRADE_DETECTED"], rows["WIX_DOWNGRADE_DETECTED"]
        self.assertEqual((upgrade[0], upgrade[1], upgrade[2]), (code, "", "0.1.0"))
        self.assertTrue(int(upgrade[4]) & MAX_INCLUSIVE, "a rebuild of 0.1.0 would go in beside it")
        self.assertFalse(int(upgrade[4]) & ONLY_DETECT)
        self.assertEqual((downgrade[0], downgrade[1], downgrade[2]), (code, "0.1.0", ""))
        self.assertEqual(int(downgrade[4]) & (ONLY_DETECT | MIN_INCLUSIVE), ONLY_DETECT)
        conditions = dict(table(self.msi, "LaunchCondition"))
        self.assertIn("A newer version of ZUNTA is already installed",
                      conditions["NOT WIX_DOWNGRADE_DETECTED"])
        sequence = {row[0]: int(row[2]) for row in table(self.msi, "InstallExecuteSequence")}
        # The installed version goes first, whole: nothing of it stays beside the new one.
        self.assertLess(sequence["InstallValidate"], sequence["RemoveExistingProducts"])
        self.assertLess(sequence["RemoveExistingProducts"], sequence["InstallInitialize"])

        newer = self.tmp / "newer"
        write_deploy(newer, DEPLOY)
        run = build(newer, "0.1.1")
        self.assertEqual(run.returncode, 0, run.stderr)
        properties, newer_properties = (dict(table(m, "Property")) for m in
                                        (self.msi, newer / "ZUNTA-0.1.1.msi"))
        self.assertEqual(newer_properties["UpgradeCode"], properties["UpgradeCode"])
        self.assertNotEqual(newer_properties["ProductCode"], properties["ProductCode"])
        self.assertEqual(newer_properties["ProductVersion"], "0.1.1")

    def test_properties_of_the_list_of_installed_programs(self):
        properties = dict(table(self.msi, "Property"))
        for name, value in {"ALLUSERS": "1", "ARPNOMODIFY": "1", "ARPNOREPAIR": "1",
                            "ProductName": "ZUNTA", "Manufacturer": "ZUNTA"}.items():
            self.assertEqual(properties.get(name), value, name)
        actions = {row[0]: row for row in table(self.msi, "CustomAction")}
        # Setting a property at once (51); deferred it would end the install before it starts.
        self.assertEqual(actions["ShowInstallDir"][1:4], ["51", "ARPINSTALLLOCATION", "[INSTALLDIR]"])

    def test_the_package_is_signed(self):
        run = subprocess.run(["osslsigncode", "verify", "-CAfile",
                              str(self.out / "test-certificate" / "ZUNTA-TEST-code-signing.crt"),
                              "-in", str(self.msi)], capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)

    def test_folders_and_versions_it_cannot_package_are_refused(self):
        cases = [
            # (what, files to add or drop (None), version, message)
            ("a two-part version", {}, "1.2", "version '1.2' is not major.minor.build"),
            ("a four-part version", {}, "1.2.3.4", "is not major.minor.build"),
            ("a minor above 255", {}, "0.256.0", "at most 255.255.65535"),
            ("a build above 65535", {}, "0.1.65536", "at most 255.255.65535"),
            ("no launcher", {"launcher/ZUNTA_Run.exe": None}, "0.1.0",
             "launcher/ZUNTA_Run.exe is missing"),
            ("no test client", {"testclient/ZUNTA_Test.EXE": None}, "0.1.0",
             "testclient/ZUNTA_Test.EXE is missing"),
            ("a Korean file name", {"testclient/\uc2dc\ud5d8.dll": b"x"}, "0.1.0",
             "only file names in plain ASCII"),
            ("a quote in a file name", {"launcher/it's.dll": b"x"}, "0.1.0",
             "only file names in plain ASCII"),
            ("a testclient folder beside the launcher", {"launcher/testclient/a.dll": b"x"},
             "0.1.0", "would be mixed into the test client's folder"),
        ]
        for what, change, version, message in cases:
            with self.subTest(what):
                folder = pathlib.Path(tempfile.mkdtemp(dir=self.tmp))
                files = {**DEPLOY, **change}
                write_deploy(folder, {rel: data for rel, data in files.items() if data is not None})
                run = build(folder, version)
                self.assertEqual(run.returncode, 1, run.stdout)
                self.assertIn("windows-msi: ", run.stderr)
                self.assertIn(message, run.stderr)
                self.assertEqual(list(folder.glob("*.msi")), [])


if __name__ == "__main__":
    unittest.main()
