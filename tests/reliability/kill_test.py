#!/usr/bin/env python3
"""Kills a saving process with SIGKILL at random moments and checks, after every kill, that each
data file is whole: it parses (Python's plistlib, a reader independent of ours) and holds either
the list it held before or the new one, never a mix, a truncation or zero bytes. The sessions are
read as a start reads them: the sessions file with the changes of its journal applied (read here
by this script, checksums and all), a change cut short by the kill left out. The next start
(which takes the lock and removes stale temporary files, as the application does) must leave no
temporary file behind and load every file.

Half of the kills are aimed inside a write: they wait until a temporary file appears beside a
data file and strike within the next few milliseconds; the others strike at a random moment of
the save loop.

usage: kill_test.py --save-loop PATH [--kills N] [--sessions N] [--work DIR] [--seed N]
                    [--dataset-script make_dataset.py]
"""
import argparse
import os
import struct
import zlib
import plistlib
import random
import select
import shutil
import signal
import subprocess
import sys
import time

# (file, root key, the text each iteration writes into the first, middle and last record)
FILES = [
    ("clients.hvd", "clients", "phoneNumber"),
    ("projects.hvd", "projects", "projectName"),
    ("sessions.hvd", "sessions", "txtNotes"),
    ("invoices.hvd", "invoices", "invoiceNotes"),
]
MARKER = "iteration "


class Fault(Exception):
    pass


def resolve(value, objects):
    """A record field as plain data: texts and dates by value, anything else as it is."""
    if isinstance(value, plistlib.UID):
        if value.data == 0:
            return None
        entry = objects[value.data]
        if isinstance(entry, dict) and "NS.time" in entry:
            return ("date", entry["NS.time"])
        return entry
    return value


def records_of_archive(data, root_key, path):
    """The records of a keyed archive's one list under `root_key`, as plain data."""
    archive = plistlib.loads(data)
    objects = archive["$objects"]
    root = objects[archive["$top"]["root"].data]
    keys = [objects[uid.data] for uid in root["NS.keys"]]
    if keys != [root_key]:
        raise Fault(f"{path}: root keys {keys}")
    listed = objects[root["NS.objects"][0].data]
    return [{k: resolve(v, objects) for k, v in objects[uid.data].items() if k != "$class"}
            for uid in listed["NS.objects"]]


def read_list(path, root_key):
    with open(path, "rb") as f:
        data = f.read()
    if not data:
        raise Fault(f"{path} holds zero bytes")
    try:
        return records_of_archive(data, root_key, path)
    except Fault:
        raise
    except Exception as e:  # anything plistlib or the layout refuses
        raise Fault(f"{path} does not parse as a keyed archive: {e!r}")


JOURNAL = "sessions.journal"
# What the kills found of the journal: a torn last entry, a fold under way, the most entries.
JOURNAL_SEEN = {"torn": 0, "folding": 0, "entries": 0}
JOURNAL_MAGIC = b"BLBJRNL1"


def journal_entries(folder, data_path):
    """The whole entries of the sessions journal, if it applies to the sessions file as it stands
    (a journal of a fold that replaced the file applies to nothing); a torn last entry is left
    out, as a start leaves it out."""
    for name in (JOURNAL + ".folding", JOURNAL):
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            continue
        with open(path, "rb") as f:
            data = f.read()
        if len(data) < 44 or data[:8] != JOURNAL_MAGIC:
            raise Fault(f"{path} has no whole header ({len(data)} bytes)")
        if zlib.crc32(data[:40]) != struct.unpack_from("<I", data, 40)[0]:
            raise Fault(f"{path}: the header's checksum does not match")
        device, inode, size, mtime = struct.unpack_from("<4Q", data, 8)
        st = os.stat(data_path)
        if (device, inode, size, mtime) != (st.st_dev, st.st_ino, st.st_size, st.st_mtime_ns):
            continue
        entries, at = [], 44
        while at + 8 <= len(data):
            length, crc = struct.unpack_from("<II", data, at)
            payload = data[at + 8:at + 8 + length]
            if length == 0 or len(payload) != length or zlib.crc32(payload) != crc:
                break
            entries.append(payload)
            at += 8 + length
        if at < len(data):
            JOURNAL_SEEN["torn"] += 1
        if name.endswith(".folding"):
            JOURNAL_SEEN["folding"] += 1
        JOURNAL_SEEN["entries"] = max(JOURNAL_SEEN["entries"], len(entries))
        return entries
    return []


def apply_entry(records, payload, path):
    old, new, prefix, suffix, middle, replaced = struct.unpack_from("<6Q", payload, 0)
    indices = struct.unpack_from(f"<{replaced}Q", payload, 48)
    changed = records_of_archive(payload[48 + 8 * replaced:], "sessions", path)
    if old != len(records) or prefix + middle + suffix != new or len(changed) != middle + replaced:
        raise Fault(f"{path}: an entry does not fit the list ({old} {new} {prefix} {suffix} "
                    f"{middle} {replaced}, list of {len(records)})")
    out = records[:prefix] + changed[:middle] + records[len(records) - suffix:]
    for k, index in enumerate(indices):
        out[index] = changed[middle + k]
    return out


def read_sessions(folder, path):
    records = read_list(path, "sessions")
    for payload in journal_entries(folder, path):
        records = apply_entry(records, payload, path)
    return records


def iteration_of(records, key, path):
    """The iteration a list was written at (0: before the first), checking it is one list whole."""
    if not records:
        raise Fault(f"{path} holds an empty list")
    marks = [records[i].get(key) for i in (0, len(records) // 2, len(records) - 1)]
    iterations = {int(m[len(MARKER):]) if isinstance(m, str) and m.startswith(MARKER) else 0
                  for m in marks}
    if len(iterations) != 1:
        raise Fault(f"{path} mixes iterations: {marks}")
    return iterations.pop()


def without_markers(records, key):
    out = []
    for i, record in enumerate(records):
        if i in (0, len(records) // 2, len(records) - 1):
            record = dict(record)
            record.pop(key, None)
        out.append(record)
    return out


def temporaries(folder):
    found = []
    for sub in (folder, os.path.join(folder, "backups")):
        if os.path.isdir(sub):
            found += [os.path.join(sub, n) for n in os.listdir(sub) if ".tmp-" in n]
    return found


class Run:
    def __init__(self, args):
        self.args = args
        self.root = os.path.abspath(args.work)
        self.folder = os.path.join(self.root, "data", "Deziriri_RIR")
        self.rng = random.Random(args.seed)
        self.baseline = None  # per file: the records without their markers, once saved by us
        self.counts = None
        self.reached = None  # per file: the iteration on disk at the last check
        self.stats = {"kills": 0, "aimed": 0, "random": 0, "inside_write": 0,
                      "temporaries_removed": 0, "iterations": 0, "journals_aside": 0}
        self.writing = {name: 0 for name, _, _ in FILES}
        self.checked = {}  # per file: (inode, mtime, size) and iteration when last checked

    def prepare(self):
        shutil.rmtree(self.root, ignore_errors=True)
        os.makedirs(self.folder)
        if self.args.dataset_script:
            subprocess.run([sys.executable, self.args.dataset_script, self.folder,
                            str(self.args.sessions)], check=True, stdout=subprocess.DEVNULL)
        else:
            subprocess.run([self.args.save_loop, self.root, "generate", str(self.args.sessions)],
                           check=True)
        self.reached = [iteration_of(read_list(os.path.join(self.folder, name), key), field, name)
                        for name, key, field in FILES]  # no journal yet

    def start(self):
        process = subprocess.Popen([self.args.save_loop, self.root, "run"], stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, text=True)
        ready, _, _ = select.select([process.stdout], [], [], 300)
        line = process.stdout.readline() if ready else ""
        if not line.startswith("ready "):
            process.kill()
            raise Fault(f"the next start did not come up: {line!r} (exit {process.wait()})")
        fields = [int(x) for x in line.split()[1:]]
        counts, iteration, removed = fields[:4], fields[4], fields[5]
        self.stats["journals_aside"] += fields[6] if len(fields) > 6 else 0
        left = temporaries(self.folder)
        if left:
            raise Fault(f"temporary files left after the next start: {left}")
        if self.counts is None:
            self.counts = counts
        elif counts != self.counts:
            raise Fault(f"the next start loaded {counts} records, not {self.counts}")
        if iteration != max(self.reached):
            raise Fault(f"the next start found iteration {iteration}, the files hold {self.reached}")
        self.stats["temporaries_removed"] += removed
        return process

    def check(self, started_at):
        """Each file whole and either as before or newer, in the order the files are written."""
        for sub in (self.folder, os.path.join(self.folder, "backups")):
            for name in os.listdir(sub):
                path = os.path.join(sub, name)
                if os.path.isfile(path) and ".hvd" in name and ".tmp-" not in name:
                    with open(path, "rb") as f:
                        if not f.read(8):
                            raise Fault(f"{path} holds zero bytes")
        now, baseline = [], {}
        for (name, key, field), before in zip(FILES, self.reached):
            path = os.path.join(self.folder, name)
            stamp = os.stat(path)
            stamp = (stamp.st_ino, stamp.st_mtime_ns, stamp.st_size)
            if name == "sessions.hvd":
                for journal in (JOURNAL, JOURNAL + ".folding"):
                    try:
                        j = os.stat(os.path.join(self.folder, journal))
                        stamp += (j.st_ino, j.st_mtime_ns, j.st_size)
                    except FileNotFoundError:
                        stamp += (None,)
            if self.baseline is not None and self.checked.get(name, (None,))[0] == stamp:
                now.append(self.checked[name][1])  # the very file checked last time
                continue
            records = (read_sessions(self.folder, path) if name == "sessions.hvd"
                       else read_list(path, key))
            if self.baseline is None:
                baseline[name] = without_markers(records, field)
            elif without_markers(records, field) != self.baseline[name]:
                raise Fault(f"{path} holds records that were never saved")
            now.append(iteration_of(records, field, name))
            self.checked[name] = (stamp, now[-1])
        for backup in os.listdir(os.path.join(self.folder, "backups")):
            if ".tmp-" in backup:
                continue
            try:
                with open(os.path.join(self.folder, "backups", backup), "rb") as f:
                    plistlib.load(f)
            except Exception as e:
                raise Fault(f"the backup {backup} does not parse: {e!r}")
        # The loop writes iteration k to the four files in order, starting at started_at + 1: the
        # files written last hold k, the others k - 1 (or what they held before, for the first).
        newest = now[0]
        for (name, _, _), before, reached in zip(FILES, self.reached, now):
            allowed = {before} if newest <= started_at else {newest, newest - 1}
            if newest == started_at + 1:
                allowed = {newest, before}
            if reached not in allowed:
                raise Fault(f"{name} is at iteration {reached}; allowed {sorted(allowed)} "
                            f"(files {now}, before {self.reached})")
        if now != sorted(now, reverse=True):
            raise Fault(f"files out of order: {now}")
        self.stats["iterations"] = max(self.stats["iterations"], max(now))
        self.reached = now
        if self.baseline is None:
            self.baseline = baseline

    def kill_once(self, process, aimed_at, loop_seconds):
        """aimed_at: the data file whose write to strike, or None for a random moment."""
        started_at = max(self.reached)
        process.stdin.write("go\n")
        process.stdin.flush()
        if aimed_at:
            deadline = time.monotonic() + 60
            while not any(os.path.basename(p).startswith(aimed_at + ".tmp-")
                          for p in temporaries(self.folder)):
                if time.monotonic() > deadline:
                    raise Fault(f"no temporary file of {aimed_at} appeared within a minute")
            time.sleep(self.rng.uniform(0, 0.001))
        else:
            time.sleep(self.rng.uniform(0, 1.5 * loop_seconds))
        process.send_signal(signal.SIGKILL)
        process.wait()
        left = temporaries(self.folder)
        if left:
            self.stats["inside_write"] += 1
            for name, _, _ in FILES:
                if any(os.path.basename(p).startswith(name + ".tmp-") for p in left):
                    self.writing[name] += 1
        self.stats["kills"] += 1
        self.stats["aimed" if aimed_at else "random"] += 1
        self.check(started_at)

    def calibrate(self):
        """How long one iteration (four files) takes, from a loop left to save three times. The
        files it leaves are the baseline: the first start after the files were made computes the
        project totals, which the first save writes."""
        process = self.start()
        before = max(self.reached)
        last = os.path.join(self.folder, FILES[-1][0])
        stamp = lambda: (os.stat(last).st_ino, os.stat(last).st_mtime_ns)
        seen, changes = stamp(), 0
        process.stdin.write("go\n")
        process.stdin.flush()
        began = time.monotonic()
        while changes < 3:
            if time.monotonic() - began > 300:
                raise Fault("the save loop did not save three times in five minutes")
            try:
                now = stamp()
            except FileNotFoundError:
                continue
            if now != seen:
                seen, changes = now, changes + 1
        elapsed = time.monotonic() - began
        process.send_signal(signal.SIGKILL)
        process.wait()
        self.check(before)
        return elapsed / max(1, max(self.reached) - before)

    def main(self):
        began = time.monotonic()
        self.prepare()
        loop_seconds = self.calibrate()
        print(f"kill_test: {self.counts[2]} sessions, one save of the four files takes about "
              f"{loop_seconds * 1000:.0f} ms", flush=True)
        for n in range(self.args.kills):
            process = self.start()
            # Every other kill aims at a write, each data file in turn.
            aimed_at = FILES[(n // 2) % len(FILES)][0] if n % 2 == 0 else None
            self.kill_once(process, aimed_at, loop_seconds)
            if (n + 1) % 50 == 0:
                print(f"kill_test: {n + 1} kills", flush=True)
        process = self.start()  # the start after the last kill
        process.stdin.write("stop\n")
        process.stdin.close()
        if process.wait() != 0:
            raise Fault("the last start did not end cleanly")
        s = self.stats
        print(f"kill_test: {s['kills']} kills ({s['aimed']} aimed after a temporary file "
              f"appeared, {s['random']} at random), {s['inside_write']} struck inside a write "
              f"(by file: {self.writing}), {s['temporaries_removed']} stale temporary files "
              f"removed by the next start, {s['iterations']} iterations saved; the sessions "
              f"journal found with a torn last entry {JOURNAL_SEEN['torn']} times, in the "
              f"middle of a fold {JOURNAL_SEEN['folding']} times, with up to "
              f"{JOURNAL_SEEN['entries']} entries, kept aside by a start {s['journals_aside']} "
              f"times; every file whole after every kill "
              f"({time.monotonic() - began:.0f} s)")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--save-loop", required=True)
    parser.add_argument("--kills", type=int, default=50)
    parser.add_argument("--sessions", type=int, default=20000)
    parser.add_argument("--work", default="kill_test_work")
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--dataset-script")
    args = parser.parse_args()
    if args.seed is None:
        args.seed = random.randrange(1 << 30)
    print(f"kill_test: seed {args.seed}", flush=True)
    try:
        Run(args).main()
    except Fault as e:
        print(f"kill_test: FAILED: {e}", flush=True)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
