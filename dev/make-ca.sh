#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Creates the local CA and the one server certificate of the stand-in services:
#   ca.pem, ca.key, server.pem, server.key in .cache/dev-ca/ (or in $CORVELLA_CA_DIR, or $1).
# Safe to run again: valid files are left alone. The CA is kept whenever it is still valid,
# because demo and test builds compile it in; only the server certificate is remade when it
# expires soon or lacks a name.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="${1:-${CORVELLA_CA_DIR:-$root/.cache/dev-ca}}"
mkdir -p "$dir"
dir="$(cd "$dir" && pwd)"

# The names the program and its web views use for the backend, the storage servers and the
# membership service, all of them on loopback.
SAN="DNS:localhost,DNS:corvella.localhost,DNS:*.corvella.localhost,DNS:*.storage.corvella.localhost,IP:127.0.0.1,IP:::1"
REQUIRED_NAMES=(localhost corvella.localhost www.corvella.localhost members.corvella.localhost
  eu.storage.corvella.localhost)
# Remake anything that expires within a week, so a demo never starts with a dying certificate.
MIN_SECONDS=$((7 * 24 * 3600))

umask 077
exec 9>"$dir/.lock"
flock 9

same_key() { # certificate, key
  [ "$(openssl x509 -in "$1" -noout -pubkey 2>/dev/null)" = "$(openssl pkey -in "$2" -pubout 2>/dev/null)" ]
}

ca_valid() {
  [ -s "$dir/ca.pem" ] && [ -s "$dir/ca.key" ] &&
    openssl x509 -in "$dir/ca.pem" -noout -checkend "$MIN_SECONDS" >/dev/null 2>&1 &&
    same_key "$dir/ca.pem" "$dir/ca.key"
}

server_valid() {
  [ -s "$dir/server.pem" ] && [ -s "$dir/server.key" ] || return 1
  openssl x509 -in "$dir/server.pem" -noout -checkend "$MIN_SECONDS" >/dev/null 2>&1 || return 1
  same_key "$dir/server.pem" "$dir/server.key" || return 1
  openssl verify -CAfile "$dir/ca.pem" "$dir/server.pem" >/dev/null 2>&1 || return 1
  local name
  for name in "${REQUIRED_NAMES[@]}"; do
    openssl x509 -in "$dir/server.pem" -noout -checkhost "$name" 2>/dev/null | grep -q 'does match' || return 1
  done
  openssl x509 -in "$dir/server.pem" -noout -checkip 127.0.0.1 2>/dev/null | grep -q 'does match' || return 1
  openssl x509 -in "$dir/server.pem" -noout -checkip ::1 2>/dev/null | grep -q 'does match' || return 1
}

work="$(mktemp -d "$dir/.work.XXXXXX")"
trap 'rm -rf "$work"' EXIT

made=0
if ! ca_valid; then
  openssl ecparam -name prime256v1 -genkey -noout -out "$work/ca.key" 2>/dev/null
  openssl req -x509 -new -key "$work/ca.key" -sha256 -days 3650 -out "$work/ca.pem" \
    -subj "/O=Corvella local development/CN=Corvella local development CA" \
    -addext "basicConstraints=critical,CA:TRUE,pathlen:0" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -addext "subjectKeyIdentifier=hash"
  mv "$work/ca.key" "$dir/ca.key"
  mv "$work/ca.pem" "$dir/ca.pem"
  rm -f "$dir/server.pem" "$dir/server.key"
  made=1
fi

if ! server_valid; then
  openssl ecparam -name prime256v1 -genkey -noout -out "$work/server.key" 2>/dev/null
  openssl req -new -key "$work/server.key" -out "$work/server.csr" \
    -subj "/O=Corvella local development/CN=corvella.localhost"
  cat >"$work/server.ext" <<EOF
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=serverAuth
subjectAltName=$SAN
subjectKeyIdentifier=hash
authorityKeyIdentifier=keyid
EOF
  # 397 days: the longest that the strictest clients accept for a server certificate.
  openssl x509 -req -in "$work/server.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca.key" \
    -set_serial "0x$(openssl rand -hex 16)" -days 397 -sha256 \
    -extfile "$work/server.ext" -out "$work/server.pem" 2>/dev/null
  mv "$work/server.key" "$dir/server.key"
  mv "$work/server.pem" "$dir/server.pem"
  made=1
fi

# Certificates are public; the keys stay private to their owner.
chmod 644 "$dir/ca.pem" "$dir/server.pem"
chmod 600 "$dir/ca.key" "$dir/server.key"
if [ "$made" = 1 ]; then
  echo "Local CA and server certificate written to $dir" >&2
fi
