#!/usr/bin/env bash
# The test command: installs what is missing, then for each preset configures and builds from
# scratch and runs its tests. Every preset is run even when an earlier one fails; a summary of
# all of them ends the output, and the command fails when any of them failed. After each preset
# it prints what the build spent its time on (scripts/build_times.sh; the build tree keeps
# .ninja_log).
# Usage: scripts/test.sh [preset ...]
# Without presets it runs the "asan" and "default" presets, which share the work: "asan" builds
# everything (the client and its modules, the servers, the tour, every test and benchmark) and
# runs every test under AddressSanitizer and UndefinedBehaviorSanitizer, the screen tour and each
# benchmark once included; "default" builds and runs only the tests that cannot run under the
# sanitizers (label "unsanitized"; none today, so it only configures). Every preset compiles the
# same code with the same compiler in the same unity batches (docs/build.md), so the "asan" build
# compiles every program that scripts/run.sh, scripts/tour.sh and bench/run.sh build. A preset
# named on the command line builds everything and runs all its tests.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
bash scripts/bootstrap.sh || exit 1
presets=("$@")
shared=0
if [ ${#presets[@]} -eq 0 ]; then
  presets=(asan default)
  shared=1
fi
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
  targets=(all)
  tests=()
  if [ $shared = 1 ] && [ "$preset" = default ]; then
    targets=(unsanitized_tests)
    tests=(-L unsanitized)
  fi
  rm -rf "build/$preset"
  if ! cmake --preset "$preset"; then
    result="failed to configure"
  elif ! cmake --build --preset "$preset" -j "$jobs" --target "${targets[@]}"; then
    result="failed to build"
  elif [ ${#tests[@]} -gt 0 ] && ! ctest --preset "$preset" -N "${tests[@]}" | grep -q '^ *Test *#'; then
    echo "(no test of this share)"
  elif ! ctest --preset "$preset" -j "$jobs" "${tests[@]}"; then
    result="tests failed"
  fi
  [ "$result" = passed ] || failed=1
  summary+=("$(printf '%-10s %-20s %5d s' "$preset" "$result" $((SECONDS - start)))")
  if [ -f "build/$preset/.ninja_log" ]; then
    echo "== where the $preset build spent its time"
    bash scripts/build_times.sh "build/$preset"
  fi
done
echo "== summary"
printf '%s\n' "${summary[@]}"
exit $failed
