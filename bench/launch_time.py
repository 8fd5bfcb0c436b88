#!/usr/bin/env python3
"""Launch to window shown: the time from starting the release build of Billable to its main
window appearing on an X display, over a data folder of N sessions (warm file cache).

usage: launch_time.py [--sessions N] [--runs R] [--app PATH]

Runs under its own Xvfb (xvfb-run -a). The data folder is written once per N, by the independent
writer of the project's data sets (/work/shared/tools/make_dataset.py, or $BILLABLE_DATASET_TOOL),
and copied afresh before every run so each start reads the same files. Prints one line per run
and the median, in milliseconds; the peak resident memory of each run is printed beside it.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_APP = os.path.join(HERE, "..", "build", "release", "src", "billable")
DATASET_TOOL = os.environ.get("BILLABLE_DATASET_TOOL", os.path.join(HERE, "..", "..", "shared", "tools", "make_dataset.py"))


def dataset(sessions):
    folder = os.path.join(tempfile.gettempdir(), f"billable-launch-{sessions}")
    if not os.path.exists(os.path.join(folder, "sessions.hvd")):
        os.makedirs(folder, exist_ok=True)
        subprocess.run([sys.executable, DATASET_TOOL, folder, str(sessions), "2000"], check=True,
                       stdout=subprocess.DEVNULL)
    return folder


def window_shown(pid):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                           capture_output=True, text=True)
    return found.returncode == 0 and found.stdout.strip() != ""


def one_run(app, source):
    home = tempfile.mkdtemp(prefix="billable-launch-home-")
    data = os.path.join(home, "share", "Deziriri_RIR")
    shutil.copytree(source, data)
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "share"),
               XDG_CONFIG_HOME=os.path.join(home, "config"), QT_LOGGING_RULES="billable=false")
    for name in os.listdir(data):  # warm the file cache
        with open(os.path.join(data, name), "rb") as f:
            while f.read(1 << 20):
                pass
    errors = tempfile.TemporaryFile(mode="w+")
    start = time.monotonic()
    process = subprocess.Popen(["/usr/bin/time", "-f", "%M", app], env=env,
                               stdout=subprocess.DEVNULL, stderr=errors, text=True)
    child = None
    shown = None
    while time.monotonic() - start < 30 and process.poll() is None:
        if child is None:
            kids = subprocess.run(["pgrep", "-P", str(process.pid)], capture_output=True, text=True)
            child = int(kids.stdout.split()[0]) if kids.stdout.split() else None
        if child is not None and window_shown(child):
            shown = (time.monotonic() - start) * 1000
            break
        time.sleep(0.01)
    if child is not None:
        try:
            os.kill(child, 15)
        except ProcessLookupError:
            pass
    status = process.wait(timeout=60)
    errors.seek(0)
    lines = errors.read().strip().splitlines()
    shutil.rmtree(home, ignore_errors=True)
    if shown is None:
        tail = "\n".join(lines[-10:])
        raise RuntimeError(f"no window appeared (exit status {status}):\n{tail}")
    peak_kb = int(lines[-1]) if lines and lines[-1].isdigit() else 0
    return shown, peak_kb / 1024


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sessions", type=int, default=200000)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--app", default=DEFAULT_APP)
    args = parser.parse_args()
    if "DISPLAY" not in os.environ:
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1280x800x24 -maxclients 2048", sys.executable,
                               os.path.abspath(__file__)] + sys.argv[1:])
    source = dataset(args.sessions)
    one_run(args.app, source)  # warm-up
    times = []
    for run in range(args.runs):
        shown, peak = one_run(args.app, source)
        times.append(shown)
        print(f"run {run + 1}: window shown after {shown:.0f} ms (peak memory {peak:.0f} MB)")
    print(f"median: {statistics.median(times):.0f} ms over {args.runs} runs, "
          f"{args.sessions} sessions")


if __name__ == "__main__":
    main()
