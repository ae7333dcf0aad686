#!/usr/bin/env bash
# Writes app/startup.order: the functions of qkl that a start runs up to its first painted frame,
# for the optimised link to place side by side. Runs the release qkl under callgrind twice,
# offscreen and signed out: a first start on a fresh data folder, then a start on the folder it
# left; then the signed-in main screen's start (bench/startup's program, linked as qkl is), whose
# functions follow. Run it after changes to what a start does; a stale list only costs start-up time (functions
# it names that no longer exist are skipped, new ones are placed after it).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
command -v valgrind >/dev/null || { echo "startup_order: valgrind is not installed" >&2; exit 2; }
cmake --preset release >/dev/null 2>&1 || cmake --preset release >/dev/null
cmake --build --preset release --target qkl startup_signed_in_main >/dev/null
qkl="$root/build/release/app/qkl"
signed_in="$root/build/release/bench/startup/startup_signed_in_main"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for run in first again; do
  QT_QPA_PLATFORM=offscreen valgrind --tool=callgrind --demangle=no --dump-instr=no \
    --callgrind-out-file="$work/$run.out" "$qkl" --server http://127.0.0.1:9 \
    --offscreen-exit-after-first-frame --data-dir "$work/data" >"$work/$run.log" 2>&1
  grep -q "^first frame:" "$work/$run.log" || { cat "$work/$run.log" >&2; exit 1; }
done
QT_QPA_PLATFORM=offscreen valgrind --tool=callgrind --demangle=no --dump-instr=no \
  --callgrind-out-file="$work/signed_in.out" "$signed_in" >"$work/signed_in.log" 2>&1
grep -q "^first frame:" "$work/signed_in.log" || { cat "$work/signed_in.log" >&2; exit 1; }
python3 - "$qkl" "$work/first.out" "$qkl" "$work/again.out" "$signed_in" "$work/signed_in.out" >app/startup.order <<'EOF'
import re, sys

seen, order = set(), []
for program, path in zip(sys.argv[1::2], sys.argv[2::2]):
    names = {"ob": {}, "fn": {}}
    ob = None
    for line in open(path, errors="replace"):
        # Names are given once, at their first mention, which may be as a callee ("cob", "cfn").
        m = re.match(r"^(c?ob|c?fn)=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
        if not m:
            continue
        kind, ident, name = m.groups()
        table = kind[-2:]
        if name is not None:
            names[table][ident] = name
        name = names[table].get(ident)
        if kind == "ob":
            ob = name
        elif kind == "fn" and ob == program:
            name = name.split("'")[0] if name else name
            if name and not name.startswith("0x") and name not in seen:
                seen.add(name)
                order.append(name)
for name in order:
    print(name)
EOF
echo "app/startup.order: $(wc -l <app/startup.order) functions"
