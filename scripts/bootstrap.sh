#!/usr/bin/env bash
# Installs every Debian package listed in scripts/packages.txt. Quick when they are all present:
# apt is only called for the missing ones, and its index is updated once. When another package
# manager holds apt's or dpkg's lock (an unattended upgrade, another bootstrap), it waits for it,
# up to QKL_APT_LOCK_WAIT seconds (default 900), instead of failing.
# The project needs programs, not system services: a package that would start a service when it
# is installed (prosody starts an XMPP server on port 5222 for the whole machine) does not start it
# here, and one this script installs is not enabled at boot either. The demo and the tests start
# their own prosody, with their own configuration and port.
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
# Made below while apt runs, when there was none: a policy that denies every service start.
own_policy=""
cleanup() {
  rm -f "$log"
  if [ -n "$own_policy" ]; then $sudo rm -f "$own_policy"; fi
}
trap cleanup EXIT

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

# Services the packages bring, which nothing here runs as a service.
services=(prosody)

echo "bootstrap: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt_get update -q
# invoke-rc.d and deb-systemd-invoke, which packages start their services through, ask
# /usr/sbin/policy-rc.d first; exit status 101 denies the start. A policy already there (container
# images ship one that denies all) is the machine's and stays as it is.
policy=/usr/sbin/policy-rc.d
if [ ! -e "$policy" ]; then
  own_policy=$policy
  printf '#!/bin/sh\n# Made by the project'"'"'s scripts/bootstrap.sh while it installs packages; removed after.\nexit 101\n' |
    $sudo tee "$policy" >/dev/null
  $sudo chmod 755 "$policy"
fi
apt_get install -y -q --no-install-recommends "${missing[@]}"
if [ -n "$own_policy" ]; then
  $sudo rm -f "$own_policy"
  own_policy=""
fi
# A service package is also enabled to start at boot; not one this run installed.
for service in "${services[@]}"; do
  [[ " ${missing[*]} " == *" $service "* ]] || continue
  if [ -d /run/systemd/system ]; then
    $sudo systemctl disable "$service.service" >/dev/null 2>&1 || true
  elif [ -x "/etc/init.d/$service" ] && command -v update-rc.d >/dev/null; then
    $sudo update-rc.d "$service" disable >/dev/null 2>&1 || true
  fi
  echo "bootstrap: $service is installed as a program; its system service is not started or enabled"
done
