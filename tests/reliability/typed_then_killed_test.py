#!/usr/bin/env python3
"""The real application, driven on an X display as a person would: a client's name typed into a
new row reaches clients.hvd on its own, so a SIGKILL 3 s after Enter loses nothing. Then a quit
by SIGTERM with a save that fails and a question open: the process ends without waiting for
anyone, and the notice it could not show is kept in the data folder for the next start.

Every file is read with Python's plistlib, a reader independent of the application's.

usage: typed_then_killed_test.py --app PATH --work DIR

Runs under its own Xvfb (xvfb-run -a) and types with xdotool; exits 77 (skipped) when either is
missing.
"""
import argparse
import os
import plistlib
import shutil
import signal
import subprocess
import sys
import time

NAME = "Nordlys Design AS"
SKIPPED = 77


class Fault(Exception):
    pass


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=30)


def wait_for(what, condition, seconds=60):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise Fault(f"timed out waiting for {what}")


def company_names(path):
    """The company of every client in clients.hvd, as the keyed archive holds it."""
    with open(path, "rb") as f:
        archive = plistlib.load(f)
    objects = archive["$objects"]
    root = objects[archive["$top"]["root"].data]
    keys = [objects[uid.data] for uid in root["NS.keys"]]
    clients = objects[root["NS.objects"][keys.index("clients")].data]
    names = []
    for uid in clients["NS.objects"]:
        company = objects[uid.data]["company"]
        names.append(None if company.data == 0 else objects[company.data])
    return names


class App:
    """One run of the application over the data folder below `home`."""

    def __init__(self, app, home):
        self.data = os.path.join(home, "share", "Deziriri_RIR")
        env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "share"),
                   XDG_CONFIG_HOME=os.path.join(home, "config"), QT_QPA_PLATFORM="xcb")
        self.errors = open(os.path.join(home, "app.log"), "w")
        self.process = subprocess.Popen([app], env=env, stdout=subprocess.DEVNULL,
                                        stderr=self.errors)
        self.window = wait_for("the main window", self.visible_window)
        # The front table's first save says the lists are loaded and the window takes input.
        wait_for("the first save", lambda: os.path.exists(os.path.join(self.data, "invoices.hvd")))

    def visible_window(self):
        found = xdotool("search", "--onlyvisible", "--pid", str(self.process.pid), "--name",
                        "^Billable$")
        windows = found.stdout.split()
        return windows[0] if found.returncode == 0 and windows else None

    def type_client_name(self):
        xdotool("windowfocus", "--sync", self.window)
        xdotool("key", "--clearmodifiers", "ctrl+n")  # Add Client
        time.sleep(0.5)
        # The new row's Company cell: the first column, just below the header.
        xdotool("mousemove", "--window", self.window, "60", "93", "click", "1")
        time.sleep(0.3)
        xdotool("key", "F2")
        time.sleep(0.3)
        xdotool("key", "ctrl+a")
        xdotool("type", "--delay", "20", NAME)
        xdotool("key", "Return")

    def stop(self, signum):
        self.process.send_signal(signum)
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise Fault(f"signal {signum} did not end the application within 20 s")
        finally:
            self.errors.close()


def fresh_home(work, name):
    home = os.path.join(work, name)
    shutil.rmtree(home, ignore_errors=True)
    os.makedirs(home)
    return home


def typed_name_survives_a_kill(app, work):
    home = fresh_home(work, "killed")
    run = App(app, home)
    run.type_client_name()
    time.sleep(3)
    run.stop(signal.SIGKILL)
    names = company_names(os.path.join(run.data, "clients.hvd"))
    if names != [NAME]:
        raise Fault(f"clients.hvd holds {names} 3 s after Enter, not [{NAME!r}]")


def signal_quit_keeps_its_notice(app, work):
    home = fresh_home(work, "signalled")
    data = os.path.join(home, "share", "Deziriri_RIR")
    os.makedirs(data)
    # clients.hvd leads into a folder that does not exist: every save of it fails.
    os.symlink(os.path.join(home, "missing-folder", "clients.hvd"),
               os.path.join(data, "clients.hvd"))
    run = App(app, home)
    run.type_client_name()
    # A question is open when the signal comes, and nobody answers it.
    xdotool("key", "Delete")
    wait_for("the deletion question", lambda: xdotool(
        "search", "--onlyvisible", "--pid", str(run.process.pid), "--name", "^Delete the").stdout)
    run.stop(signal.SIGTERM)
    kept = os.path.join(data, "unseen-notices.plist")
    if not os.path.exists(kept):
        raise Fault("the failed save at the quit left no notice for the next start")
    mode = os.stat(kept).st_mode & 0o777
    if mode != 0o600:
        raise Fault(f"{kept} has mode {mode:o}, not 600")
    with open(kept, "rb") as f:
        notices = plistlib.load(f)
    if not any(os.path.join(data, "clients.hvd") in n["message"] for n in notices):
        raise Fault(f"no kept notice names clients.hvd: {notices}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--app", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    for tool in ("xvfb-run", "xdotool"):
        if not shutil.which(tool):
            print(f"skipped: {tool} is not installed (scripts/install-deps.sh installs it)")
            return SKIPPED
    if os.environ.get("BILLABLE_UNDER_XVFB") != "1":
        env = dict(os.environ, BILLABLE_UNDER_XVFB="1")
        return subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1280x800x24", sys.executable,
                               os.path.abspath(__file__)] + sys.argv[1:], env=env).returncode
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    for check in (typed_name_survives_a_kill, signal_quit_keeps_its_notice):
        try:
            check(os.path.abspath(args.app), work)
        except Fault as fault:
            shot = os.path.join(work, check.__name__ + ".xwd")
            subprocess.run(["xwd", "-root", "-out", shot], capture_output=True)
            print(f"FAIL {check.__name__}: {fault} (screen: {shot}; the application's log is in "
                  f"{work})")
            return 1
        print(f"ok {check.__name__}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
