#!/usr/bin/env bash
# Prints what a build spent its time on, from the build tree's .ninja_log: the number of compile
# units and links with the sum of their seconds (with as many jobs as cores, about the CPU time),
# the span from the first step's start to the last one's end, and the 20 slowest compile units
# and links, and the CPU time of every step when the tree was configured with QKL_CPU_LOG. A
# step built again counts once, with its last time.
# Usage: scripts/build_times.sh <build dir> [count]
set -euo pipefail
dir=${1:?usage: build_times.sh <build dir> [count]}
count=${2:-20}
log="$dir/.ninja_log"
if [ ! -f "$log" ]; then
  echo "build_times: no $log" >&2
  exit 1
fi
# One line per output: "<kind> <seconds> <output>"; kinds: compile (objects, precompiled
# headers), link (programs, libraries, modules), other (generators, moc, resources).
steps=$(awk -F'\t' '
  /^#/ { next }
  { start[$4] = $1; end[$4] = $2 }
  END {
    for (out in end) {
      kind = "other"
      if (out ~ /\.(o|gch|pch)$/) kind = "compile"
      else if (out ~ /(\.so(\.[0-9.]+)?|\.a)$/ || out !~ /(\.[A-Za-z0-9_+-]+|\/)$/) kind = "link"
      if (out ~ /^(CMakeFiles|build\.ninja)/ || out ~ /(_autogen|\/CMakeFiles\/)[^ ]*timestamp/) kind = "other"
      printf "%s %.1f %s\n", kind, (end[out] - start[out]) / 1000, out
    }
  }' "$log")
awk -F'\t' '!/^#/ { if (first == "" || $1 < first) first = $1; if ($2 > last) last = $2 }
  END { printf "build span %.0f s (first step start to last step end)\n", (last - first) / 1000 }' "$log"
for kind in compile link; do
  echo "$steps" | awk -v k=$kind '$1 == k { n++; s += $2 } END { printf "%-8s %5d steps, %8.0f s in all\n", k, n, s }'
done
# A tree configured with QKL_CPU_LOG also has each step's CPU time (cmake/cpu_time.sh).
cpu_log=$(sed -n 's/^QKL_CPU_LOG:FILEPATH=//p' "$dir/CMakeCache.txt" 2>/dev/null || true)
if [ -n "$cpu_log" ] && [ -f "$cpu_log" ]; then
  awk -F'\t' '{ n++; s += $1 } END { printf "CPU time %d steps, %.0f s in all (user + system, %s)\n", n, s, FILENAME }' "$cpu_log"
fi
for kind in compile link; do
  echo "-- the $count slowest ${kind}s (seconds)"
  echo "$steps" | awk -v k=$kind '$1 == k { printf "%8.1f  %s\n", $2, $3 }' | sort -rn | head -n "$count"
done
