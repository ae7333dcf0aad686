#!/usr/bin/env bash
# Compiler and linker launcher that measures: runs the command and appends
# "<user+sys CPU seconds>\t<output>" to the file named first. A sum of those seconds is what a
# build costs whatever else the machine runs (scripts/build_times.sh reads it).
# Usage: cpu_time.sh <log> <command>...
log=$1
shift
"$@"
rc=$?
out=""
prev=""
for arg in "$@"; do
  if [ "$prev" = "-o" ]; then out=$arg; fi
  prev=$arg
done
# The second line of "times" holds the user and system time of this shell's children; "times"
# runs in this shell (a pipe would run it in a subshell, which has no children).
tmp=$(mktemp)
times > "$tmp"
sed -n 2p "$tmp" | awk -v out="$out" '{
  split($1, u, /[ms]/); split($2, s, /[ms]/)
  printf "%.2f\t%s\n", u[1] * 60 + u[2] + s[1] * 60 + s[2], out }' >> "$log"
rm -f "$tmp"
exit $rc
