#!/usr/bin/env bash
# Writes the client's configuration for a run against the development server: the shipped
# Info.plist with the addresses of this run. scripts/run.sh and the acceptance tests both start
# the client with what this writes, so the tests run the program as a person's run does.
# Usage: scripts/run-config.sh <resource folder>
# Ports (defaults in brackets): QKL_PORT [8080], QKL_ACCOUNT_PORT [8443], QKL_STORAGE_PORT [8082],
# QKL_PUSH_PORT [8083], QKL_IM_PORT [5222], QKL_WEB_PORT [8444].
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
resources=${1:?usage: run-config.sh <resource folder>}

port=${QKL_PORT:-8080}
account_port=${QKL_ACCOUNT_PORT:-8443}
storage_port=${QKL_STORAGE_PORT:-8082}
push_port=${QKL_PUSH_PORT:-8083}
im_port=${QKL_IM_PORT:-5222}
web_port=${QKL_WEB_PORT:-8444}
for setting in "QKL_PORT=$port" "QKL_ACCOUNT_PORT=$account_port" "QKL_STORAGE_PORT=$storage_port" \
               "QKL_PUSH_PORT=$push_port" "QKL_IM_PORT=$im_port" "QKL_WEB_PORT=$web_port"; do
  value=${setting#*=}
  if [[ ! $value =~ ^[0-9]{1,5}$ ]] || ((10#$value < 1 || 10#$value > 65535)); then
    echo "run-config: ${setting%%=*} must be a port number from 1 to 65535, not \"$value\"" >&2
    exit 2
  fi
done

mkdir -p "$resources"
sed -e "s|https://127.0.0.1:8443/|https://127.0.0.1:$account_port/|g" \
    -e "s|http://localhost:8082|http://localhost:$storage_port|g" \
    -e "s|http://127.0.0.1:8080|http://127.0.0.1:$port|g" \
    -e "s|http://127.0.0.1:8083|http://127.0.0.1:$push_port|g" \
    -e "s|<string>127.0.0.1:5222</string>|<string>127.0.0.1:$im_port</string>|g" \
    -e "s|https://127.0.0.1:8444/|https://127.0.0.1:$web_port/|g" \
    "$root/resources/Info.plist" > "$resources/Info.plist.new"
if ! grep -q '<key>MessageServerAddress' "$resources/Info.plist.new"; then
  sed -i -e "/<key>AppConfig<\/key>/{n;s|\$|\n\t\t<key>MessageServerAddress</key>\n\t\t<string>http://127.0.0.1:$port</string>|}" \
    "$resources/Info.plist.new"
fi
# The browser trusts the development server's own certificate for its demo pages.
if ! grep -q '<key>WebTrustedCertificate' "$resources/Info.plist.new"; then
  sed -i -e "/<key>AppConfig<\/key>/{n;s|\$|\n\t\t<key>WebTrustedCertificate</key>\n\t\t<string>$root/tests/data/account_test_server.pem</string>|}" \
    "$resources/Info.plist.new"
fi
# The development server's support answers within seconds: its replies are asked for every 10 s.
if ! grep -q '<key>FeedbackPollSeconds' "$resources/Info.plist.new"; then
  sed -i -e "/<key>AppConfig<\/key>/{n;s|\$|\n\t\t<key>FeedbackPollSeconds</key>\n\t\t<string>10</string>|}" \
    "$resources/Info.plist.new"
fi
# The account library trusts the authority that signed the development server's certificate.
if ! grep -q '<key>accountCAFile_sdk' "$resources/Info.plist.new"; then
  sed -i -e "/<key>AppConfig<\/key>/{n;s|\$|\n\t\t<key>accountCAFile_sdk</key>\n\t\t<string>$root/tests/data/account_test_ca.pem</string>|}" \
    "$resources/Info.plist.new"
fi
mv "$resources/Info.plist.new" "$resources/Info.plist"
