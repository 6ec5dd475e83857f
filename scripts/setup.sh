#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs everything the build, the program and the tests need on Debian 12. Safe to run again:
# it installs only what is missing.
source "$(dirname "$0")/lib.sh"

BUILD_PACKAGES=(build-essential cmake pkg-config libwebkit2gtk-4.1-dev libgtk-3-dev
  libayatana-appindicator3-dev libsecret-1-dev libnotify-dev libcanberra-dev libcurl4-openssl-dev nlohmann-json3-dev
  openssl libbrotli-dev libpng-dev libicu-dev libssl-dev ca-certificates googletest libgtest-dev clang-format clang-tidy
  gettext ninja-build lld)
# libnss-myhostname resolves every "*.localhost" name to loopback: the demo stand-ins live there.
# at-spi2-core and gir1.2-atspi-2.0: a test reads a window as a screen reader does.
TEST_PACKAGES=(xvfb xauth dbus-x11 gnome-keyring webkit2gtk-driver dunst libnotify-bin imagemagick
  xdotool brotli python3 python3-gi gir1.2-atspi-2.0 at-spi2-core libnss-myhostname locales lintian
  desktop-file-utils appstream)
# The headless demo's window manager, and VNC to look at its virtual display.
DEMO_PACKAGES=(openbox x11vnc)

missing=()
for package in "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${DEMO_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  say "Installing Debian packages: ${missing[*]}"
  as_root apt-get update -q
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The URL parser is tested under a Turkish locale, where naive case mapping goes wrong; the core's
# texts and the page under a German one.
for name in tr_TR de_DE; do
  if ! locale -a 2>/dev/null | grep -qi "^$name\.utf-\?8$"; then
    say "Generating the $name.UTF-8 locale for the tests"
    as_root localedef -i "$name" -f UTF-8 "$name.UTF-8"
  fi
done

command -v node >/dev/null || die "Node.js is missing: install Node.js 20.19 or newer (22.12 or newer also works)."
node -e '
  const [major, minor] = process.versions.node.split(".").map(Number);
  if (!((major === 20 && minor >= 19) || (major === 22 && minor >= 12) || major > 22)) {
    console.error(`Node.js ${process.versions.node} is too old: the page build needs 20.19+ or 22.12+.`);
    process.exit(1);
  }' || die "Node.js is too old for the page build."

for project in ui e2e; do
  dir="$ROOT/$project"
  [ -f "$dir/package-lock.json" ] || continue
  # npm ci wipes node_modules; skip it while the installed tree still matches the lock file.
  if [ ! -f "$dir/node_modules/.package-lock.json" ] || [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
    say "Installing npm packages of $project/"
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
  fi
done
