#!/usr/bin/env python3
"""Instructions per iteration of one benchmark, counted by callgrind (independent of the load).

    bench/instructions.py PROGRAM BENCHMARK MARKER [SETUP_CALLS] [-- BENCHMARK ARGS...]

Runs PROGRAM's benchmark BENCHMARK (its exact name, such as BM_Request_Ours) once under
valgrind's callgrind and prints the instructions of the benchmark's function (everything it
called, its setup included) divided by the iterations it ran. The iterations are the calls of
MARKER, a function called once per iteration (a regular expression over callgrind's function
names), less SETUP_CALLS (default 0) calls that each run of the function makes outside its loop.
The setup's own instructions stay in that figure; the longer the run (--benchmark_min_time, default
here 0.5 s of the slowed-down process), the less they weigh. It also prints the instructions of one
call of MARKER alone (everything it called), where the loop's other work is left out.
"""
import os
import re
import subprocess
import sys
import tempfile


def parse(path):
    """Returns {callee name: [calls, inclusive Ir]} summed over all call sites."""
    names = {}
    totals = {}
    callee = None
    expect_cost = False
    with open(path) as out:
        for line in out:
            if expect_cost:
                expect_cost = False
                parts = line.split()
                if len(parts) >= 2 and callee is not None:
                    totals.setdefault(callee, [0, 0])[1] += int(parts[1])
                continue
            if line.startswith("cfn="):
                m = re.match(r"cfn=\((\d+)\)(?: (.*))?", line.rstrip("\n"))
                if m.group(2):
                    names[m.group(1)] = m.group(2)
                callee = names.get(m.group(1), m.group(1))
            elif line.startswith("fn="):
                m = re.match(r"fn=\((\d+)\)(?: (.*))?", line.rstrip("\n"))
                if m and m.group(2):
                    names[m.group(1)] = m.group(2)
            elif line.startswith("calls="):
                totals.setdefault(callee, [0, 0])[0] += int(line.split()[0][len("calls="):])
                expect_cost = True
    return totals


def main():
    args = sys.argv[1:]
    extra = []
    if "--" in args:
        extra = args[args.index("--") + 1:]
        args = args[:args.index("--")]
    if len(args) < 3:
        print(__doc__)
        return 2
    program, benchmark, marker = args[:3]
    setup_calls = int(args[3]) if len(args) > 3 else 0
    if not any(a.startswith("--benchmark_min_time") for a in extra):
        extra.append("--benchmark_min_time=0.5")
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "callgrind.out")
        subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, program,
                        "--benchmark_filter=^" + benchmark + "$"] + extra,
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        totals = parse(out)
    # The benchmark's function: its name ends the symbol (a plain function in an anonymous namespace).
    own = [(name, v) for name, v in totals.items() if re.search(r"\b" + re.escape(benchmark) + r"\(", name)]
    marks = [(name, v) for name, v in totals.items() if re.search(marker, name)]
    if not own or not marks:
        print(f"{benchmark}: function or marker not found", file=sys.stderr)
        return 1
    runs = sum(v[0] for _, v in own)
    instructions = sum(v[1] for _, v in own)
    iterations = sum(v[0] for _, v in marks) - setup_calls * runs
    calls = sum(v[0] for _, v in marks)
    marked = sum(v[1] for _, v in marks)
    print(f"{benchmark} {instructions / iterations:.0f} instructions per iteration "
          f"({iterations} iterations in {runs} runs); {marked / calls:.0f} per call of the marker alone")
    return 0


if __name__ == "__main__":
    sys.exit(main())
