#!/usr/bin/env bash
# Installs every Debian package listed in scripts/packages.txt. Quick when they are all present:
# apt is only called for the missing ones, and its index is updated once. When another package
# manager holds apt's or dpkg's lock (an unattended upgrade, another bootstrap), it waits for it,
# up to QKL_APT_LOCK_WAIT seconds (default 900), instead of failing.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mapfile -t wanted < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' "$here/packages.txt" | grep -v '^$')
missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
lock_wait=${QKL_APT_LOCK_WAIT:-900}
log=$(mktemp)
trap 'rm -f "$log"' EXIT

# apt-get with its arguments; while a lock is held elsewhere it tries again every 5 seconds.
apt_get() {
  local deadline=$((SECONDS + lock_wait))
  while true; do
    # dpkg's own lock is waited for by apt itself; the index lock is not, hence the loop.
    if $sudo apt-get -o DPkg::Lock::Timeout=60 "$@" 2>&1 | tee "$log"; then
      return 0
    fi
    if ! grep -qE 'Could not get lock|Unable to lock|Unable to acquire the dpkg frontend lock' "$log"; then
      return 1
    fi
    if ((SECONDS >= deadline)); then
      echo "bootstrap: the package manager stayed locked for ${lock_wait} s" >&2
      return 1
    fi
    echo "bootstrap: another package manager holds the lock; waiting" >&2
    sleep 5
  done
}

echo "bootstrap: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt_get update -q
apt_get install -y -q --no-install-recommends "${missing[@]}"
