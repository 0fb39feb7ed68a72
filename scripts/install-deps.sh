#!/usr/bin/env bash
# Installs every Debian package the engine needs to build, run and test.
# Used by ./corvane, the README and CI alike; safe to run again.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libgtk-4-dev libwebkitgtk-6.0-dev libsoup-3.0-dev
  libsqlite3-dev sqlite3
  libminizip-dev zlib1g-dev zip unzip
  libssl-dev libexpat1-dev nlohmann-json3-dev libcurl4-openssl-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth dbus-x11 dbus-daemon fonts-dejavu-core fonts-wqy-zenhei xdotool
  clang-format
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
