#!/usr/bin/env python3
"""Runs a Google Benchmark program once, briefly, and checks that it printed what it promises.

  smoke_check.py [--source FILE]... [--counter NAME]... -- PROGRAM [ARGUMENT]...

The program runs with one short repetition (--benchmark_min_time, which the arguments may
override, e.g. with a --benchmark_filter). It passes when the program exits with 0, every
benchmark it lists for those arguments reports a time and no error, and every counter named
(--counter) or written as state.counters["<name>"] in a --source file shows in its results. Its
speed is not checked: that is bench/run.sh's business.
"""

import argparse
import json
import math
import os
import re
import subprocess
import sys
import tempfile

COUNTER_IN_SOURCE = re.compile(r'counters\["([A-Za-z0-9_]+)"\]')


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", action="append", default=[])
    parser.add_argument("--counter", action="append", default=[])
    parser.add_argument("--timeout", type=float, default=900)
    parser.add_argument("command", nargs=argparse.REMAINDER)
    options = parser.parse_args()
    command = options.command[1:] if options.command[:1] == ["--"] else options.command
    if not command:
        parser.error("no program given")

    counters = set(options.counter)
    for source in options.source:
        with open(source, encoding="utf-8") as text:
            counters.update(COUNTER_IN_SOURCE.findall(text.read()))

    arguments = ["--benchmark_min_time=0.001", "--benchmark_repetitions=1"] + command[1:]
    listing = subprocess.run([command[0]] + arguments + ["--benchmark_list_tests=true"],
                             stdout=subprocess.PIPE, text=True, timeout=options.timeout)
    expected = [line.strip() for line in listing.stdout.splitlines() if line.strip()]
    if listing.returncode != 0 or not expected:
        print(f"smoke: {command[0]} listed no benchmark (exit {listing.returncode})")
        return 1

    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "results.json")
        run = subprocess.run([command[0]] + arguments +
                             [f"--benchmark_out={out}", "--benchmark_out_format=json"],
                             timeout=options.timeout)
        if run.returncode != 0:
            print(f"smoke: {command[0]} exited with {run.returncode}")
            return 1
        try:
            with open(out, encoding="utf-8") as text:
                results = json.load(text)["benchmarks"]
        except (OSError, ValueError, KeyError) as error:
            print(f"smoke: {command[0]} wrote no readable results: {error}")
            return 1

    faults = []
    reported = {}
    for result in results:
        name = result.get("run_name", result.get("name"))
        reported[name] = result
        if result.get("error_occurred"):
            faults.append(f"{name}: {result.get('error_message', 'error')}")
        elif not all(isinstance(result.get(key), (int, float)) and math.isfinite(result[key])
                     for key in ("real_time", "cpu_time")):
            faults.append(f"{name}: no time")
    for name in expected:
        if name not in reported:
            faults.append(f"{name}: listed but not reported")
    shown = {key for result in results for key in result}
    for counter in sorted(counters - shown):
        faults.append(f"counter {counter} is not reported")
    for fault in faults:
        print(f"smoke: {fault}")
    print(f"smoke: {os.path.basename(command[0])}: {len(reported)} benchmarks, "
          f"{len(counters)} counters checked, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
