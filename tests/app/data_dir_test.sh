#!/usr/bin/env bash
# The program started with --data-dir keeps every file it makes in that folder: nothing lands in
# the home folder's default data folder.
# Usage: data_dir_test.sh <path of qkl>
set -euo pipefail
program=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/runtime"
chmod 700 "$scratch/runtime"
env -u XDG_DATA_HOME HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" QT_QPA_PLATFORM=offscreen \
  "$program" --data-dir "$scratch/data" --server http://127.0.0.1:9 --offscreen-exit-after-first-frame \
  >"$scratch/out.txt" 2>&1 || { cat "$scratch/out.txt"; echo "the program failed"; exit 1; }
for store in AppCommon AppLoginInfoDB; do
  if [[ ! -d "$scratch/data/$store" ]]; then
    echo "$store is not in the data folder"
    exit 1
  fi
done
stray=$(find "$scratch/home" -mindepth 1 -path "$scratch/home/.cache" -prune -o -print | grep -i qkl || true)
if [[ -n "$stray" ]]; then
  echo "files outside the data folder:"
  echo "$stray"
  exit 1
fi
echo "every file is in the data folder"
