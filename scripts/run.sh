#!/usr/bin/env bash
# The run command: installs what is missing, builds, and starts what can run today.
# Until the client's window exists this starts the development server with its demo data on
# 127.0.0.1 (port 8080 unless QKL_PORT says otherwise) and leaves it in the foreground.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
bash scripts/bootstrap.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
server=build/default/tools/devserver/qkl_devserver
if [ -x "$server" ]; then
  echo "run: starting the development server with its demo data on 127.0.0.1:${QKL_PORT:-8080}"
  exec "$server" --port "${QKL_PORT:-8080}"
fi
echo "run: the build succeeded; neither the client's window nor the development server exists yet."
