#!/usr/bin/env bash
# Installs every Debian package the engine needs to build, run and test.
# Used by ./corvane, the README and CI alike; safe to run again.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git ccache
  libgtk-4-dev libwebkitgtk-6.0-dev libsoup-3.0-dev
  libgstreamer1.0-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-ugly gstreamer1.0-tools
  libopencore-amrnb-dev libzbar-dev libsndfile1-dev qrencode zint
  libsqlite3-dev sqlite3
  libminizip-dev zlib1g-dev zip unzip
  libssl-dev libexpat1-dev nlohmann-json3-dev libcurl4-openssl-dev libgdk-pixbuf-2.0-dev curl
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth dbus-x11 dbus-daemon fonts-dejavu-core fonts-wqy-zenhei xdotool x11-utils libx11-dev
  xdg-utils ejabberd openssl
  gpsd gpsd-clients libsystemd-dev
  dpkg-dev desktop-file-utils appstream lintian gettext
  clang-format python3
)

# One dpkg-query for the whole list: the engine's driver runs this before
# every build and run, and a query per package cost seconds each time.
# Packages dpkg does not know are left out of its answer (and it says so on
# standard error), so they count as missing too.
declare -A installed=()
while read -r name want ok state; do
  if [ "$want $ok $state" = "install ok installed" ]; then installed[$name]=1; fi
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)
missing=()
for p in "${PACKAGES[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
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
