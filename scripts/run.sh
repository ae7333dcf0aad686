#!/usr/bin/env bash
# The run command: installs what is missing, builds what it runs, and starts it.
# Starts the development server with its demo data on 127.0.0.1, then the client's window on it,
# signed out, with its data in build/default/run/data. Closing the window stops the server.
# Without a display it says so; QT_QPA_PLATFORM=offscreen runs the window invisibly. Ports
# (defaults in brackets):
#   QKL_PORT          message server [8080]
#   QKL_ACCOUNT_PORT  account service, HTTPS [8443]
#   QKL_STORAGE_PORT  object storage [8082]
#   QKL_WEB_PORT      the in-app browser's demo pages, HTTPS [8444]
#   QKL_PUSH_PORT     push endpoint [8083]
#   QKL_IM_PORT       chat server (a local prosody with the demo users and class rooms) [5222]
# The client's configuration with these addresses is written to build/default/run/resources/
# (Info.plist); the server reads it, and a client started with QKL_RESOURCE_DIR naming that
# folder talks to this server.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

port=${QKL_PORT:-8080}
account_port=${QKL_ACCOUNT_PORT:-8443}
storage_port=${QKL_STORAGE_PORT:-8082}
web_port=${QKL_WEB_PORT:-8444}
push_port=${QKL_PUSH_PORT:-8083}
im_port=${QKL_IM_PORT:-5222}
for setting in "QKL_PORT=$port" "QKL_ACCOUNT_PORT=$account_port" "QKL_STORAGE_PORT=$storage_port" \
               "QKL_WEB_PORT=$web_port" "QKL_PUSH_PORT=$push_port" "QKL_IM_PORT=$im_port"; do
  value=${setting#*=}
  if [[ ! $value =~ ^[0-9]{1,5}$ ]] || ((10#$value < 1 || 10#$value > 65535)); then
    echo "run: ${setting%%=*} must be a port number from 1 to 65535, not \"$value\"" >&2
    exit 2
  fi
done

bash scripts/bootstrap.sh
cmake --preset default >/dev/null 2>&1 || cmake --preset default >/dev/null
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "run: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
  echo "run: to run the window offscreen: QT_QPA_PLATFORM=offscreen scripts/run.sh" >&2
  echo "run: to see the screens without a display: scripts/tour.sh (PNG files in build/default/tour)" >&2
  exit 3
fi
cmake --build --preset default -j "$(nproc)" --target qkl_devserver_main qkl_imserver_main qkl

# The configuration: the shipped one with the addresses of this run.
resources=build/default/run/resources
QKL_PORT=$port QKL_ACCOUNT_PORT=$account_port QKL_STORAGE_PORT=$storage_port QKL_PUSH_PORT=$push_port QKL_IM_PORT=$im_port QKL_WEB_PORT=$web_port bash scripts/run-config.sh "$resources"
export QKL_RESOURCE_DIR="$root/$resources"

server=build/default/tools/devserver/qkl_devserver
echo "run: starting the development server with its demo data (client configuration: $QKL_RESOURCE_DIR)"
"$server" --port "$port" --account-port "$account_port" --storage-port "$storage_port" --web-port "$web_port" &
server_pid=$!
# The chat server beside it, with the configured chat password.
im_password=$(grep -A1 '<key>IMPassword</key>' "$resources/Info.plist" | sed -n 's|.*<string>\(.*\)</string>.*|\1|p')
QKL_IM_PASSWORD="$im_password" build/default/tools/imserver/qkl_imserver --port "$im_port" &
im_pid=$!
trap 'kill "$server_pid" "$im_pid" 2>/dev/null; wait "$server_pid" "$im_pid" 2>/dev/null' EXIT
for _ in $(seq 50); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  kill -0 "$server_pid" 2>/dev/null || { echo "run: the development server did not start" >&2; exit 1; }
  sleep 0.1
done
# The server starts from its demo data and remembers no earlier run's sign-ins, so the client
# starts from an empty data folder too: a folder kept from an earlier run would open on a session
# the server no longer knows ("请重新登录").
rm -rf "$root/build/default/run/data"
echo "run: starting the window (signed out; demo accounts are in tools/devserver/README.md)"
build/default/app/qkl --server "http://127.0.0.1:$port" --data-dir "$root/build/default/run/data" "$@"
