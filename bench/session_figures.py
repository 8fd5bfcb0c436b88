#!/usr/bin/env python3
"""A day's figures of the real application over N sessions: start to usable, resident memory after
every tab was visited, the processor time of a tab switch, and the time from Ctrl+Q to exit.

usage: session_figures.py [--sessions N] [--runs R] [--app PATH] [--switches S]

Runs under its own Xvfb (xvfb-run -a) over a fresh copy of the data folder that launch_time.py
writes (warm file cache), each run a new process:

- usable: from the start of the process to the first line the application logs once its lists
  are loaded and the first tab's rows asked for ("Received notification(save)": the save a row
  count runs). The information lines are switched on for this (QT_LOGGING_RULES), which adds
  their cost: the figure errs on the slow side.
- memory: VmRSS of the process (and its peak, VmHWM) once Ctrl+1 to Ctrl+5 have shown every tab
  and the process is idle again.
- tab switch: the processor time (user + system, from /proc, in clock ticks) that S switches cost
  the window's thread (the process's main thread), divided by S; beside it, what they cost the
  whole process, whose other threads include the ones the toolkit fills large areas of the window
  with while the window's thread waits for them.
- quit: from Ctrl+Q to the process's end, every file saved.
The measurements other than "usable" run with the application's default logging. Sessions of
the data set still running from an earlier day are pointed out at the first start; a first run
answers Keep All Running, and its settings (which remember that) start every measured run.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import launch_time  # noqa: E402  (the data set and the window search)

TICK = 1.0 / os.sysconf("SC_CLK_TCK")


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=30)


def cpu_seconds(pid, thread=None):
    """The processor time of the process, or of one of its threads."""
    path = f"/proc/{pid}/task/{thread}/stat" if thread else f"/proc/{pid}/stat"
    with open(path) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) * TICK  # utime, stime


def memory_mb(pid):
    values = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                values[key] = int(rest.split()[0]) / 1024
    return values["VmRSS"], values["VmHWM"]


def wait_idle(pid, quiet=0.3, limit=30):
    """Waits until the process has used no processor time for `quiet` seconds."""
    end = time.monotonic() + limit
    last = cpu_seconds(pid)
    while time.monotonic() < end:
        time.sleep(quiet)
        now = cpu_seconds(pid)
        if now == last:
            return
        last = now
    raise RuntimeError("the application did not become idle")


class Run:
    def __init__(self, app, source, env_extra=None, arguments=(), settings=None):
        self.home = tempfile.mkdtemp(prefix="billable-figures-home-")
        data = os.path.join(self.home, "share", "Deziriri_RIR")
        shutil.copytree(source, data)
        if settings:
            shutil.copytree(settings, os.path.join(self.home, "config"))
        for name in os.listdir(data):  # warm the file cache
            with open(os.path.join(data, name), "rb") as f:
                while f.read(1 << 20):
                    pass
        env = dict(os.environ, HOME=self.home, XDG_DATA_HOME=os.path.join(self.home, "share"),
                   XDG_CONFIG_HOME=os.path.join(self.home, "config"))
        env.pop("QT_LOGGING_RULES", None)
        env.update(env_extra or {})
        self.errors = tempfile.TemporaryFile(mode="w+b")
        self.start = time.monotonic()
        self.process = subprocess.Popen([app, *arguments], env=env, stdout=subprocess.DEVNULL,
                                        stderr=self.errors)
        self.window = None

    def wait_window(self):
        while time.monotonic() - self.start < 30:
            found = xdotool("search", "--onlyvisible", "--pid", str(self.process.pid))
            if found.returncode == 0 and found.stdout.split():
                self.window = found.stdout.split()[0]
                return
            time.sleep(0.01)
        raise RuntimeError("no window appeared")

    def wait_log(self, text):
        while time.monotonic() - self.start < 60:
            self.errors.seek(0)
            if text in self.errors.read():
                return (time.monotonic() - self.start) * 1000
            time.sleep(0.005)
        raise RuntimeError(f"no line {text!r} in the log")

    def key(self, keys):
        xdotool("windowfocus", "--sync", self.window)
        xdotool("key", "--clearmodifiers", keys)

    def end(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        shutil.rmtree(self.home, ignore_errors=True)


def prepared_settings(app, source):
    """The settings of a start whose question about sessions running since an earlier day was
    answered Keep All Running (its button, at the left of the question's bottom row)."""
    run = Run(app, source)
    try:
        run.wait_window()
        wait_idle(run.process.pid)
        found = xdotool("search", "--all", "--onlyvisible", "--pid", str(run.process.pid),
                        "--name", "still running")
        for question in found.stdout.split()[:1]:
            xdotool("mousemove", "--window", question, "72", "151", "click", "1")
            wait_idle(run.process.pid)
        run.key("ctrl+q")
        run.process.wait(timeout=60)
        kept = tempfile.mkdtemp(prefix="billable-figures-settings-")
        shutil.rmtree(kept)
        shutil.copytree(os.path.join(run.home, "config"), kept)
        return kept
    finally:
        run.end()


def usable_ms(app, source, settings):
    run = Run(app, source, {"QT_LOGGING_RULES": "billable.info=true"}, settings=settings)
    try:
        return run.wait_log(b"Received notification(save)")
    finally:
        run.end()


def day_figures(app, source, settings, switches):
    run = Run(app, source, settings=settings)
    try:
        run.wait_window()
        wait_idle(run.process.pid)
        for keys in ("ctrl+2", "ctrl+3", "ctrl+4", "ctrl+5", "ctrl+1"):
            run.key(keys)
            wait_idle(run.process.pid, quiet=0.2)
        rss, peak = memory_mb(run.process.pid)
        pid = run.process.pid
        before = cpu_seconds(pid, thread=pid), cpu_seconds(pid)
        keys = ("ctrl+2", "ctrl+3", "ctrl+4", "ctrl+5", "ctrl+1")
        for i in range(switches):
            run.key(keys[i % len(keys)])
            time.sleep(0.05)
        wait_idle(pid, quiet=0.2)
        switch_ms = (cpu_seconds(pid, thread=pid) - before[0]) * 1000 / switches
        process_ms = (cpu_seconds(pid) - before[1]) * 1000 / switches
        xdotool("windowfocus", "--sync", run.window)
        pressed = time.monotonic()
        xdotool("key", "--clearmodifiers", "ctrl+q")
        run.process.wait(timeout=60)
        quit_ms = (time.monotonic() - pressed) * 1000
        return rss, peak, switch_ms, process_ms, quit_ms
    finally:
        run.end()


def measure(args, source, settings):
    usable_ms(args.app, source, settings)  # warm-up
    rows = []
    for run in range(args.runs):
        usable = usable_ms(args.app, source, settings)
        rss, peak, switch, process, quit_ms = day_figures(args.app, source, settings, args.switches)
        rows.append((usable, rss, peak, switch, process, quit_ms))
        print(f"run {run + 1}: usable after {usable:.0f} ms; after every tab {rss:.0f} MB resident "
              f"(peak {peak:.0f} MB); a tab switch {switch:.1f} ms of the window thread's "
              f"processor time ({process:.1f} ms of the process's); Ctrl+Q to exit {quit_ms:.0f} ms")
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sessions", type=int, default=200000)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--switches", type=int, default=50)
    parser.add_argument("--app", default=launch_time.DEFAULT_APP)
    args = parser.parse_args()
    if "DISPLAY" not in os.environ:
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1280x800x24 -maxclients 2048",
                               sys.executable, os.path.abspath(__file__)] + sys.argv[1:])
    source = launch_time.dataset(args.sessions)
    settings = prepared_settings(args.app, source)
    try:
        rows = measure(args, source, settings)
    finally:
        shutil.rmtree(settings, ignore_errors=True)
    medians = [statistics.median(column) for column in zip(*rows)]
    print(f"median over {args.runs} runs, {args.sessions} sessions: usable {medians[0]:.0f} ms, "
          f"{medians[1]:.0f} MB resident (peak {medians[2]:.0f} MB), tab switch {medians[3]:.1f} ms "
          f"(process {medians[4]:.1f} ms), quit {medians[5]:.0f} ms")


if __name__ == "__main__":
    main()
