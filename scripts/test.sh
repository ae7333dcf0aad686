#!/usr/bin/env bash
# The test command: installs what is missing, then for each preset configures and builds from
# scratch and runs every test. Every preset is run even when an earlier one fails; a summary of
# all of them ends the output, and the command fails when any of them failed.
# Usage: scripts/test.sh [preset ...]   (default: the "default" and "asan" presets)
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
bash scripts/bootstrap.sh || exit 1
presets=("$@")
if [ ${#presets[@]} -eq 0 ]; then presets=(default asan); fi
jobs=$(nproc)
summary=()
failed=0
for preset in "${presets[@]}"; do
  echo "== preset $preset"
  start=$SECONDS
  result=passed
  if [[ ! $preset =~ ^[A-Za-z0-9_-]+$ ]]; then
    echo "test: \"$preset\" is not a preset name" >&2
    failed=1
    summary+=("$(printf '%-10s %-20s' "$preset" "not a preset name")")
    continue
  fi
  rm -rf "build/$preset"
  if ! cmake --preset "$preset"; then
    result="failed to configure"
  elif ! cmake --build --preset "$preset" -j "$jobs"; then
    result="failed to build"
  elif ! ctest --preset "$preset" -j "$jobs"; then
    result="tests failed"
  fi
  [ "$result" = passed ] || failed=1
  summary+=("$(printf '%-10s %-20s %5d s' "$preset" "$result" $((SECONDS - start)))")
done
echo "== summary"
printf '%s\n' "${summary[@]}"
exit $failed
