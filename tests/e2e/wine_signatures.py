#!/usr/bin/env python3
"""The Authenticode signatures of the Windows programs and their installers.

scripts/windows-installer signs both programs before they are packed, the uninstaller, the
setup and the MSI. Each must verify (SHA-256) against the certificate it was signed with: the
programs as deployed, the setup, the MSI, and the uninstaller as the setup puts it in place,
installed silently under Wine. A copy with one byte changed, an unsigned copy and a copy signed
with another certificate of the same name must be refused.

Usage: python3 tests/e2e/wine_signatures.py <folder> [<certificate>]
  <folder>: the output of scripts/windows-installer (ZUNTA_Setup-<version>.exe,
  ZUNTA-<version>.msi and deploy/);
  <certificate>: what the signatures must chain to, by default the test certificate that
  scripts/windows-sign made in <folder>/test-certificate/.
"""
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from wine_prefix import WinePrefix, windows_path  # noqa: E402

FOLDER = None
CA = None


def verify(path):
    run = subprocess.run(["osslsigncode", "verify", "-CAfile", str(CA), "-in", str(path)],
                         capture_output=True, text=True, timeout=60)
    return run.returncode, run.stdout + run.stderr


def openssl(*arguments):
    subprocess.run(["openssl", *arguments], check=True, capture_output=True, timeout=60)


def osslsigncode(*arguments, out):
    out.unlink(missing_ok=True)  # osslsigncode writes no file that is there already
    run = subprocess.run(["osslsigncode", *arguments, "-out", str(out)], capture_output=True,
                         text=True, timeout=60)
    if run.returncode != 0:
        raise AssertionError(f"osslsigncode {' '.join(arguments)} failed:\n"
                             f"{run.stdout}{run.stderr}")


class SignatureTest(unittest.TestCase):
    longMessage = False  # the messages below say what went wrong, with the values

    @classmethod
    def setUpClass(cls):
        cls.tmp = pathlib.Path(tempfile.mkdtemp(prefix="zunta-signatures."))
        setups, packages = (sorted(FOLDER.glob(pattern)) for pattern in
                            ("ZUNTA_Setup-*.exe", "ZUNTA-*.msi"))
        if len(setups) != 1 or len(packages) != 1:
            raise AssertionError(f"{FOLDER} should hold one ZUNTA_Setup-<version>.exe and one "
                                 f"ZUNTA-<version>.msi, not {[p.name for p in setups + packages]}")
        cls.files = {
            "the launcher as deployed": FOLDER / "deploy/launcher/ZUNTA_Run.exe",
            "the test client as deployed": FOLDER / "deploy/testclient/ZUNTA_Test.EXE",
            "the setup": setups[0],
            "the MSI": packages[0],
            "the uninstaller as installed": cls.tmp / "uninstall.exe",
        }
        pc = WinePrefix("zunta-wine-signatures")
        try:
            install = pc.wine(windows_path(setups[0]), "/S", timeout=300)
            if install.returncode != 0:
                raise AssertionError(f"the silent install failed with code {install.returncode}")
            shutil.copy(pc.drive_c / "Program Files/ZUNTA/uninstall.exe", cls.tmp)
        finally:
            pc.close()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def test_signed_files_verify(self):
        for what, path in self.files.items():
            with self.subTest(what):
                code, output = verify(path)
                self.assertEqual(code, 0, f"{what} ({path}) does not verify against {CA}:\n"
                                          f"{output}")
                # osslsigncode aligns the colon differently for an MSI.
                self.assertRegex(output, r"Message digest algorithm +: SHA256\n",
                                 f"{what} is not signed with SHA-256:\n{output}")

    def test_altered_or_foreign_files_are_refused(self):
        # Another certificate with the same name as the right one: only its key differs.
        subject = subprocess.run(["openssl", "x509", "-in", str(CA), "-noout", "-subject",
                                  "-nameopt", "compat"], check=True, capture_output=True,
                                 text=True).stdout.strip().removeprefix("subject=")
        other = self.tmp / "other"
        openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "30", "-subj", subject,
                "-addext", "extendedKeyUsage=codeSigning", "-keyout", f"{other}.key",
                "-out", f"{other}.crt")

        def byte_changed(source, copy):
            data = bytearray(source.read_bytes())
            data[len(data) // 2] ^= 0x01  # in the signed content, before the signature at the end
            copy.write_bytes(data)

        def unsigned(source, copy):
            osslsigncode("remove-signature", "-in", str(source), out=copy)

        def signed_by_another(source, copy):
            unsigned(source, self.tmp / "unsigned")
            osslsigncode("sign", "-certs", f"{other}.crt", "-key", f"{other}.key", "-h", "sha256",
                         "-n", "ZUNTA", "-in", str(self.tmp / "unsigned"), out=copy)

        cases = [
            ("one byte changed", byte_changed),
            ("no signature", unsigned),
            ("signed with another certificate of the same name", signed_by_another),
        ]
        for what in ("the launcher as deployed", "the setup", "the MSI"):
            for name, alter in cases:
                with self.subTest(f"{what}, {name}"):
                    copy = self.tmp / f"altered-{self.files[what].name}"
                    alter(self.files[what], copy)
                    code, output = verify(copy)
                    self.assertNotEqual(code, 0, f"{what} with {name} verified:\n{output}")


if __name__ == "__main__":
    if len(sys.argv) < 2 or sys.argv[1].startswith("-"):
        sys.exit(__doc__.split("Usage: ")[1])
    FOLDER = pathlib.Path(sys.argv[1]).resolve()
    rest = sys.argv[2:]
    if rest and not rest[0].startswith("-"):
        CA = pathlib.Path(rest.pop(0)).resolve()
    else:
        CA = FOLDER / "test-certificate/ZUNTA-TEST-code-signing.crt"
    unittest.main(argv=[sys.argv[0], *rest])
