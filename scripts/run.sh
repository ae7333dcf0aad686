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
#   QKL_IM_PORT       chat server (a local prosody with the demo users and class rooms) [5222];
#                     unset, a free port is taken when 5222 is in use (a system XMPP service such
#                     as Debian's prosody listens there) and the run says which; set, a port in use
#                     stops the run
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
im_port_chosen=${QKL_IM_PORT:+yes}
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

mkdir -p build/default/run
server_pid=
im_pid=
trap 'kill $server_pid $im_pid 2>/dev/null; wait $server_pid $im_pid 2>/dev/null' EXIT

# The chat server first: its port goes into the configuration. It is ready once it says
# "prosody on 127.0.0.1:PORT" (the port it took), after its users, rooms and history are in.
im_password=$(grep -A1 '<key>IMPassword</key>' resources/Info.plist | sed -n 's|.*<string>\(.*\)</string>.*|\1|p')
im_log=build/default/run/imserver.log
im_flags=(--port "$im_port")
[[ -z $im_port_chosen ]] && im_flags+=(--free-port-if-busy)
echo "run: starting the chat server (a local prosody)"
QKL_IM_PASSWORD="$im_password" build/default/tools/imserver/qkl_imserver "${im_flags[@]}" >"$im_log" 2>&1 &
im_pid=$!
im_ready=
for _ in $(seq 600); do
  im_ready=$(sed -n 's|^qkl_imserver: prosody on 127\.0\.0\.1:\([0-9]*\).*|\1|p' "$im_log")
  [[ -n $im_ready ]] && break
  if ! kill -0 "$im_pid" 2>/dev/null; then
    cat "$im_log" >&2
    if grep -q "already in use" "$im_log"; then
      echo "run: the chat port $im_port (QKL_IM_PORT) is in use by another program; set QKL_IM_PORT to a free port" >&2
    else
      echo "run: the chat server did not start" >&2
    fi
    exit 1
  fi
  sleep 0.1
done
if [[ -z $im_ready ]]; then
  echo "run: the chat server did not say \"prosody on\" within a minute (see $im_log)" >&2
  exit 1
fi
if [[ $im_ready != "$im_port" ]]; then
  echo "run: port $im_port is in use by another program (a system XMPP service?); the chat server runs on 127.0.0.1:$im_ready instead (QKL_IM_PORT sets its port)"
  im_port=$im_ready
fi
echo "run: chat server on 127.0.0.1:$im_port"

# The configuration: the shipped one with the addresses of this run.
resources=build/default/run/resources
QKL_PORT=$port QKL_ACCOUNT_PORT=$account_port QKL_STORAGE_PORT=$storage_port QKL_PUSH_PORT=$push_port QKL_IM_PORT=$im_port QKL_WEB_PORT=$web_port bash scripts/run-config.sh "$resources"
export QKL_RESOURCE_DIR="$root/$resources"

server=build/default/tools/devserver/qkl_devserver
echo "run: starting the development server with its demo data (client configuration: $QKL_RESOURCE_DIR)"
"$server" --port "$port" --account-port "$account_port" --storage-port "$storage_port" --web-port "$web_port" &
server_pid=$!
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
