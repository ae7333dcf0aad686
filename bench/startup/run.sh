#!/usr/bin/env bash
# Start-up of the client, whole processes timed from outside over several runs (min/median/max):
#   1. qkl (signed out, a fresh data folder: the guide shows, as at a first start) to its first
#      painted frame against an empty Qt Widgets window's first frame (target: at most 2x);
#   2. qkl started again on the folder the first start left;
#   3. the signed-in main tab bar to its first painted frame, with its peak memory: a start that
#      resumes the session a sign-in left in its data folder (written once, before the runs).
# Offscreen. Argument: the number of runs (default 15).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
cmake --preset release >/dev/null 2>&1 || cmake --preset release >/dev/null
cmake --build --preset release --target qkl startup_empty_window startup_signed_in_main startup_timer >/dev/null
bin=build/release
runs=${1:-15}
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
timer=$bin/bench/startup/startup_timer
empty=$bin/bench/startup/startup_empty_window
qkl="$bin/app/qkl --server http://127.0.0.1:9 --offscreen-exit-after-first-frame --data-dir"
echo "== shared libraries each program needs at start: qkl $(ldd "$bin/app/qkl" | wc -l)," \
  "the empty window $(ldd "$empty" | wc -l); load: $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) cores"
echo "== A: qkl's first start (a fresh data folder) to its first frame; B: an empty Qt Widgets window"
"$timer" -n "$runs" --fresh "$data/first" --vs "$empty" -- $qkl "$data/first"
echo "== A: qkl started again on the same folder; B: the empty window"
$qkl "$data/again" >/dev/null 2>&1
"$timer" -n "$runs" --vs "$empty" -- $qkl "$data/again"
echo "== the signed-in main screen to its first frame (a stored session resumed)"
"$bin/bench/startup/startup_signed_in_main" --seed "$data/signed_in" >/dev/null 2>&1
"$timer" -n "$runs" -- "$bin/bench/startup/startup_signed_in_main" "$data/signed_in"
