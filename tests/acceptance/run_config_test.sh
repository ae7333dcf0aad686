#!/usr/bin/env bash
# The run configuration that scripts/run.sh and the acceptance tests share: every address of the
# run carries its port, and a port that is no port stops it before anything is written.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

QKL_PORT=18080 QKL_ACCOUNT_PORT=18443 QKL_STORAGE_PORT=18082 QKL_PUSH_PORT=18083 QKL_WEB_PORT=18444 \
  bash "$root/scripts/run-config.sh" "$out/resources"
plist="$out/resources/Info.plist"
for expected in "https://127.0.0.1:18443/" "http://localhost:18082" "http://127.0.0.1:18083" "https://127.0.0.1:18444/" \
                "<key>MessageServerAddress</key>" "http://127.0.0.1:18080" \
                "<string>$root/tests/data/account_test_server.pem</string>"; do
  grep -qF "$expected" "$plist" || fail "the configuration lacks $expected"
done
for old in ":8443/" ":8082<" ":8083<" ":8080<" ":8444/"; do
  if grep -qF "$old" "$plist"; then fail "the configuration still names $old"; fi
done
python3 -c "import plistlib, sys; plistlib.load(open(sys.argv[1], 'rb'))" "$plist" || fail "not a property list"

for variable in QKL_PUSH_PORT QKL_WEB_PORT; do
  for bad in 0 65536 80a; do
    if env "$variable=$bad" bash "$root/scripts/run-config.sh" "$out/bad" 2>/dev/null; then
      fail "$variable=$bad was taken"
    fi
    [ ! -e "$out/bad/Info.plist" ] || fail "a configuration was written for $variable=$bad"
  done
done
echo "run configuration: ok"
