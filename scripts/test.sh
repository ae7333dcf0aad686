#!/usr/bin/env bash
# The test command: installs what is missing, configures and builds from scratch, runs every test.
# Usage: scripts/test.sh [preset ...]   (default: the "default" and "asan" presets)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
bash scripts/bootstrap.sh
presets=("$@")
if [ ${#presets[@]} -eq 0 ]; then presets=(default asan); fi
jobs=$(nproc)
for preset in "${presets[@]}"; do
  echo "== preset $preset"
  rm -rf "build/$preset"
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
