#!/usr/bin/env python3
"""A scripted student for the demo without a display: registers the scheme, starts the
launcher with the sample link and takes the sample test through the window, as a person
would with the mouse and keyboard. Run under an X server (xvfb-run)."""
import argparse
import json
import os
import pathlib
import subprocess
import sys
import tempfile
import urllib.request

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import zunta_road as z  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--launcher", required=True)
    parser.add_argument("--link", required=True)
    parser.add_argument("--server", required=True)
    args = parser.parse_args()

    # The launcher's current folder becomes the test client's: this run's Result.txt lands
    # here, and tells whether the server answered this run's study log.
    result_txt = pathlib.Path.cwd() / "Result.txt"
    result_txt.unlink(missing_ok=True)
    trace = z.Trace(pathlib.Path(tempfile.mkdtemp(prefix="zunta-demo-")) / "trace.txt")
    env = dict(os.environ, ZUNTA_TRACE_FILE=str(trace.path))

    subprocess.run([args.launcher], check=True, timeout=30, env=env)  # registers the scheme
    launcher = subprocess.Popen([args.launcher, args.link], env=env)
    window = z.find_test_window(timeout=30)
    print(f"take_sample_test: {window.name()}")
    trace.wait_next("client_question1_painted")
    z.take_test(window, z.SAMPLE_ANSWERS)
    launcher.wait(30)
    z.wait_for("this run's Result.txt", result_txt.exists, timeout=40)
    window.click(*z.RESULT_PICTURE)
    z.wait_for("the test client to end", lambda: not window.exists(), timeout=20)

    lines = result_txt.read_bytes().split(b"\r\n")
    if not lines[-2].startswith(b">>>RS="):
        sys.exit("take_sample_test: the server did not take the study log: "
                 + lines[-2].decode("latin-1"))
    with urllib.request.urlopen(args.server + "/results.json", timeout=10) as reply:
        records = json.loads(reply.read().decode("utf-8"))
    latest = records[0]
    # A study log sent again, byte for byte, is recorded once: a second take with the same
    # answers shows as the same result.
    print(f"take_sample_test: the server holds {len(records)} result(s); latest: uid "
          f"{latest['uid']}, score {latest['scnt']}/{latest['tcnt']}, marks {latest['odap']}")


if __name__ == "__main__":
    main()
