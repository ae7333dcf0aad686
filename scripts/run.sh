#!/usr/bin/env bash
# The run command: installs what is missing, builds what it runs, and starts it.
# Until the client's window exists this starts the development server with its demo data on
# 127.0.0.1 and leaves it in the foreground. Ports (defaults in brackets):
#   QKL_PORT          message server [8080]
#   QKL_ACCOUNT_PORT  account service, HTTPS [8443]
#   QKL_STORAGE_PORT  object storage [8082]
# The client's configuration with these addresses is written to build/default/run/resources/
# (Info.plist); the server reads it, and a client started with QKL_RESOURCE_DIR naming that
# folder talks to this server.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

port=${QKL_PORT:-8080}
account_port=${QKL_ACCOUNT_PORT:-8443}
storage_port=${QKL_STORAGE_PORT:-8082}
for setting in "QKL_PORT=$port" "QKL_ACCOUNT_PORT=$account_port" "QKL_STORAGE_PORT=$storage_port"; do
  value=${setting#*=}
  if [[ ! $value =~ ^[0-9]{1,5}$ ]] || ((10#$value < 1 || 10#$value > 65535)); then
    echo "run: ${setting%%=*} must be a port number from 1 to 65535, not \"$value\"" >&2
    exit 2
  fi
done

bash scripts/bootstrap.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target qkl_devserver_main

# The configuration: the shipped one with the addresses of this run.
resources=build/default/run/resources
mkdir -p "$resources"
sed -e "s|https://127.0.0.1:8443/|https://127.0.0.1:$account_port/|g" \
    -e "s|http://localhost:8082|http://localhost:$storage_port|g" \
    -e "s|http://127.0.0.1:8080|http://127.0.0.1:$port|g" \
    resources/Info.plist > "$resources/Info.plist.new"
if ! grep -q '<key>MessageServerAddress' "$resources/Info.plist.new"; then
  sed -i -e "/<key>AppConfig<\/key>/{n;s|\$|\n\t\t<key>MessageServerAddress</key>\n\t\t<string>http://127.0.0.1:$port</string>|}" \
    "$resources/Info.plist.new"
fi
mv "$resources/Info.plist.new" "$resources/Info.plist"
export QKL_RESOURCE_DIR="$root/$resources"

server=build/default/tools/devserver/qkl_devserver
echo "run: starting the development server with its demo data (client configuration: $QKL_RESOURCE_DIR)"
exec "$server" --port "$port" --account-port "$account_port" --storage-port "$storage_port"
