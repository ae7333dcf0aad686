#!/usr/bin/env bash
# Start-up of the client, whole processes timed from outside over several runs (min/median/max):
#   1. qkl (signed out, a fresh data folder) to its first painted frame against an empty Qt
#      Widgets window's first frame on the same machine (target: at most 2x);
#   2. the signed-in main tab bar to its first painted frame, with its peak memory.
# Offscreen. Arguments: farm-bench options (default -n 15).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
cmake --preset release >/dev/null
cmake --build --preset release --target qkl startup_empty_window startup_signed_in_main >/dev/null
bin=build/release
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
runs=("$@")
[[ ${#runs[@]} -eq 0 ]] && runs=(-n 15)
echo "== shared libraries each program needs at start: qkl $(ldd "$bin/app/qkl" | wc -l)," \
  "the empty window $(ldd "$bin/bench/startup/startup_empty_window" | wc -l); load: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "== qkl to first frame vs an empty Qt Widgets window"
# A fresh folder each run: the guide shows, as at a first start.
farm-bench "${runs[@]}" --vs "$bin/bench/startup/startup_empty_window" -- \
  sh -c "rm -rf '$data/d' && exec $bin/app/qkl --data-dir '$data/d' --server http://127.0.0.1:9 --offscreen-exit-after-first-frame"
echo "== signed-in main screen to first frame (peak memory)"
farm-bench "${runs[@]}" -- "$bin/bench/startup/startup_signed_in_main"
