#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A throw-away CA and a server certificate for the fake hosts of the download tests.
#   make_test_certs.sh <folder>
set -euo pipefail
dir="$1"
mkdir -p "$dir"
cd "$dir"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Corvella test CA" \
  -keyout ca.key -out ca.pem >/dev/null 2>&1
openssl req -newkey rsa:2048 -nodes -subj "/CN=corvella.test" -keyout server.key -out server.csr >/dev/null 2>&1
printf 'subjectAltName=DNS:corvella.test,DNS:*.corvella.test,DNS:*.storage.corvella.test,DNS:other.example,IP:127.0.0.1\n' > san.ext
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile san.ext \
  -out server.pem >/dev/null 2>&1
