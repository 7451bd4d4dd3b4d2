"""A Windows computer under Wine for the tests that run the Windows programs.

A fresh 64-bit prefix and home in a temporary folder, in the Korean locale (so the ANSI code page
is 949, as on a Korean Windows), on an X server of its own that is up before wineboot (or the
prefix keeps a small fixed desktop); one wineboot, with a persistent wineserver started first.
"""
import os
import pathlib
import re
import shutil
import subprocess
import tempfile


class WineError(AssertionError):
    pass


def windows_path(path):
    """A Unix path as Wine's programs see it (drive Z: is the Unix root)."""
    return "Z:" + str(path).replace("/", "\\")


_REG_VALUE = re.compile(r'^(?:(?P<default>@)|"(?P<name>(?:[^"\\]|\\.)*)")='
                        r'(?:"(?P<string>(?:[^"\\]|\\.)*)"|dword:(?P<dword>[0-9a-f]{8})|'
                        r'(?P<other>.*))$')


def _reg_unescape(text):
    return re.sub(r"\\(.)", r"\1", text)


class WinePrefix:
    def __init__(self, name="zunta-wine", screen_folder=None, screen=(1600, 1000)):
        """`screen_folder`: where the X server keeps its screen as an XWD file (screenshots);
        `screen`: its width and height."""
        self.screen_folder = screen_folder
        self.screen = screen
        if not any(line.lower().replace("-", "") == "ko_kr.utf8" for line in
                   subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split()):
            raise WineError("the locale ko_KR.UTF-8 is missing (Wine takes code page 949 from "
                            "it): run scripts/setup as root")
        self.tmp = pathlib.Path(tempfile.mkdtemp(prefix=name + "."))
        self.xvfb = None
        try:
            self._start()
        except BaseException:
            self.close()
            raise

    def _start(self):
        screen = ["-fbdir", str(self.screen_folder)] if self.screen_folder else []
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", "1", "-screen", "0", "{}x{}x24".format(*self.screen),
             "-nolisten", "tcp", *screen], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        display = self.xvfb.stdout.readline().decode().strip()
        if not display:
            raise WineError("Xvfb did not start")
        self.prefix = self.tmp / "prefix"
        self.home = self.tmp / "home"
        self.prefix.mkdir()
        self.home.mkdir()
        self.env = dict(os.environ)
        self.env.update({
            "DISPLAY": ":" + display,
            "HOME": str(self.home),
            "WINEPREFIX": str(self.prefix),
            "WINEARCH": "win64",
            "WINEDEBUG": "-all",
            "WINEDLLOVERRIDES": "mscoree,mshtml=",
            "LANG": "ko_KR.UTF-8",
            "LC_ALL": "ko_KR.UTF-8",
        })
        subprocess.run(["wineserver", "-p"], env=self.env, check=True, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        boot = self._run(["wineboot", "-i"], timeout=300)
        if boot.returncode != 0:
            raise WineError(f"wineboot failed ({boot.returncode}): "
                            f"{boot.stderr.decode(errors='replace')[-2000:]}")
        self.drive_c = self.prefix / "drive_c"
        user = next(u for u in (self.drive_c / "users").iterdir() if u.name != "Public")
        # My Documents is a link to a folder of the Unix home.
        self.documents = (user / "Documents").resolve()
        self.documents_windows = f"C:\\users\\{user.name}\\Documents"

    def _run(self, command, timeout):
        # Output goes through files, not pipes: Wine's helper processes that a command may
        # start inherit its descriptors and would hold a pipe open long after it ended.
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            run = subprocess.run(command, env=self.env, stdin=subprocess.DEVNULL, stdout=out,
                                 stderr=err, timeout=timeout)
            out.seek(0)
            err.seek(0)
            return subprocess.CompletedProcess(command, run.returncode, out.read(), err.read())

    def wine(self, *arguments, timeout=120):
        """Runs a Windows program to its end; returns its exit code and output."""
        return self._run(["wine", *map(str, arguments)], timeout)

    def start(self, *arguments, env=None, **kwargs):
        """Starts a Windows program and returns at once; the Popen's pid is the program's."""
        return subprocess.Popen(["wine", *map(str, arguments)], env={**self.env, **(env or {})},
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, **kwargs)

    def registry_default(self, key):
        """The default value of a registry key, None when the key does not exist."""
        query = self.wine("reg", "query", key, "/ve")
        if query.returncode != 0:
            return None
        for line in query.stdout.decode("cp949", errors="replace").splitlines():
            _, sep, value = line.partition("    REG_SZ    ")
            if sep:
                return value
        return ""

    def key_exists(self, key):
        return self.wine("reg", "query", key).returncode == 0

    def registry_tree(self, key):
        """`key` and every key below it, by their names below `key` ("" for `key` itself),
        each with its values by name ("" for the default): strings as str, DWORDs as int, other
        types as their text in the export. None when `key` does not exist."""
        exported = self.tmp / "export.reg"
        exported.unlink(missing_ok=True)
        if self.wine("reg", "export", key, windows_path(exported), "/y").returncode != 0:
            return None
        # A long binary value goes on over lines that end in a backslash.
        text = exported.read_bytes().decode("utf-16").replace("\\\r\n  ", "")
        tree, values, base = {}, None, None
        for line in text.splitlines():
            if line.startswith("[") and line.endswith("]"):
                name = line[1:-1]
                base = name if base is None else base
                values = tree.setdefault(name[len(base):].lstrip("\\"), {})
            elif values is not None and (value := _REG_VALUE.match(line)):
                name = "" if value["default"] else _reg_unescape(value["name"])
                if value["string"] is not None:
                    values[name] = _reg_unescape(value["string"])
                elif value["dword"] is not None:
                    values[name] = int(value["dword"], 16)
                else:
                    values[name] = value["other"]
        return tree

    def close(self):
        if hasattr(self, "env"):
            subprocess.run(["wineserver", "-k"], env=self.env, capture_output=True)
        if self.xvfb:
            self.xvfb.terminate()
            self.xvfb.wait(10)
            self.xvfb.stdout.close()
        shutil.rmtree(self.tmp, ignore_errors=True)
