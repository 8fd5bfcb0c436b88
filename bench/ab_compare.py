#!/usr/bin/env python3
"""Times two builds of billable_bench against each other, run by run.

    python3 bench/ab_compare.py WITH_BINARY WITHOUT_BINARY [--pairs 6] [--cpu 1]

Runs the two programs in turn (A B A B ...), each as a whole process pinned to one processor with
taskset, over the figures users feel, and prints for each figure the minimum and median of either
build and the median of the pairwise ratios B/A (above 1: B is slower). On a shared machine the
speed drifts from minute to minute; a ratio taken pair by pair cancels most of that drift, where
two medians taken far apart do not. `--json-dir` keeps every run's Google Benchmark output.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys

FIGURES = [
    "BM_LoadAll/200000/real_time",
    "BM_SaveAll/200000/real_time",
    "BM_AddSessionAndSave/200000/real_time",
    "BM_ComputeTotalTime/200000",
]
PEAK = "peak_MB"


def run_once(binary, benchmark_filter, cpu, repetitions):
    command = [binary, "--benchmark_filter=" + benchmark_filter, "--benchmark_format=json"]
    if repetitions > 1:
        command.append("--benchmark_repetitions=%d" % repetitions)
    if cpu is not None:
        command = ["taskset", "-c", str(cpu)] + command
    done = subprocess.run(command, check=True, capture_output=True, text=True)
    report = json.loads(done.stdout)
    figures = {}
    for b in report["benchmarks"]:
        if b.get("run_type") == "aggregate" or b.get("error_occurred"):
            continue
        name = b["run_name"] if "run_name" in b else b["name"]
        entry = figures.setdefault(name, {"real": [], "cpu": []})
        entry["real"].append(b["real_time"])
        entry["cpu"].append(b["cpu_time"])
        entry["unit"] = b["time_unit"]
        if PEAK in b:
            entry[PEAK] = max(entry.get(PEAK, 0.0), b[PEAK])
    # One figure per run: the fastest of its repetitions.
    for entry in figures.values():
        entry["real"] = min(entry["real"])
        entry["cpu"] = min(entry["cpu"])
    return figures, report


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("a", help="the build with the change (A)")
    parser.add_argument("b", help="the build without it (B)")
    parser.add_argument("--pairs", type=int, default=6)
    parser.add_argument("--cpu", default="1", help="processor to pin to ('' for none)")
    parser.add_argument("--filter", default=None, help="Google Benchmark filter")
    parser.add_argument("--figures", nargs="*", default=FIGURES)
    parser.add_argument("--repetitions", type=int, default=1)
    parser.add_argument("--json-dir", default=None)
    args = parser.parse_args()

    benchmark_filter = args.filter or "^(%s)$" % "|".join(args.figures)
    cpu = args.cpu if args.cpu != "" else None
    runs = {"A": [], "B": []}
    for pair in range(args.pairs):
        for side, binary in (("A", args.a), ("B", args.b)):
            figures, report = run_once(binary, benchmark_filter, cpu, args.repetitions)
            runs[side].append(figures)
            if args.json_dir:
                os.makedirs(args.json_dir, exist_ok=True)
                path = os.path.join(args.json_dir, "%s-%02d.json" % (side, pair))
                with open(path, "w") as out:
                    json.dump(report, out, indent=1)
        line = "pair %d:" % (pair + 1)
        for name in args.figures:
            a = runs["A"][-1].get(name)
            b = runs["B"][-1].get(name)
            if a and b:
                line += " %s %.3g/%.3g" % (name.split("/")[0][3:], a["real"], b["real"])
        print(line, file=sys.stderr, flush=True)

    print("| figure | A min | A median | B min | B median | B/A median | B/A cpu median |")
    print("| --- | --- | --- | --- | --- | --- | --- |")
    for name in args.figures:
        pairs = [(a[name], b[name]) for a, b in zip(runs["A"], runs["B"]) if name in a and name in b]
        if not pairs:
            continue
        unit = pairs[0][0]["unit"]
        a_real = [a["real"] for a, _ in pairs]
        b_real = [b["real"] for _, b in pairs]
        ratio = statistics.median(b["real"] / a["real"] for a, b in pairs)
        cpu_ratio = statistics.median(b["cpu"] / a["cpu"] for a, b in pairs)
        print("| %s | %.4g %s | %.4g %s | %.4g %s | %.4g %s | %.3f | %.3f |" % (
            name, min(a_real), unit, statistics.median(a_real), unit, min(b_real), unit,
            statistics.median(b_real), unit, ratio, cpu_ratio))
        if all(PEAK in a and PEAK in b for a, b in pairs):
            a_peak = [a[PEAK] for a, _ in pairs]
            b_peak = [b[PEAK] for _, b in pairs]
            peak_ratio = statistics.median(b[PEAK] / a[PEAK] for a, b in pairs)
            print("| %s %s | %.1f | %.1f | %.1f | %.1f | %.3f | |" % (
                name, PEAK, min(a_peak), statistics.median(a_peak), min(b_peak),
                statistics.median(b_peak), peak_ratio))


if __name__ == "__main__":
    main()
