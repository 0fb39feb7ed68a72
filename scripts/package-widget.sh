#!/usr/bin/env bash
# Makes the Debian package of a widget (./corvane package): the engine as
# `cmake --install` lays it out, under /usr/lib/<package>, with the widget as
# its bundle's main widget, and the launcher, desktop entry, icons and
# metainfo that corvane-package writes from the widget's config.xml.
#
# usage: package-widget.sh BUILD_DIR WIDGET_DIR [--out FILE.deb] [--version V]
#                          [--maintainer "Name <mail>"] [--name NAME]
set -euo pipefail

usage() {
  echo "usage: ./corvane package WIDGET_DIR [--out FILE.deb] [--version V] [--maintainer \"Name <mail>\"] [--name NAME]" >&2
  exit 2
}

[ $# -ge 2 ] || usage
build="$(realpath "$1")"
widget="$2"
shift 2
out=""
fields=()
while [ $# -gt 0 ]; do
  case "$1" in
    --out) [ $# -ge 2 ] || usage; out="$2"; shift 2 ;;
    --version|--maintainer|--name) [ $# -ge 2 ] || usage; fields+=("$1" "$2"); shift 2 ;;
    *) echo "corvane package: unknown option '$1'" >&2; usage ;;
  esac
done
if [ ! -d "$widget" ]; then
  echo "corvane package: no widget folder at $widget" >&2
  exit 1
fi
widget="$(realpath "$widget")"
tool="$build/tools/corvane-package"

# The checks come first: a widget that cannot start, or cannot make a
# package, is refused before anything is built.
described="$("$tool" describe "$widget" "${fields[@]}")"
read -r name version protected <<<"$described"
arch="$(dpkg --print-architecture)"
out="$(realpath -m "${out:-${name}_${version}_${arch}.deb}")"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# dpkg-shlibdeps expects the Debian source layout: debian/control, and the
# package's files under debian/<package>.
mkdir -p "$work/debian"
touch "$work/debian/control"
root="$work/debian/$name"
engine_root="$root/usr/lib/$name"

cmake --install "$build" --component engine --prefix "$engine_root" --strip >/dev/null
bundle="$engine_root/share/corvane/Corvane.app"
rm -rf "$bundle/widget"
if [ "$protected" = yes ]; then
  "$build/tools/corvane-protect" "$widget" "$bundle/widget" "$bundle/Info.json" >/dev/null
else
  mkdir "$bundle/widget"
  tar -C "$widget" --exclude-vcs --exclude='./.*' -cf - . | tar -C "$bundle/widget" -xf -
fi
# A link would point at whatever the user's machine has at that place.
if [ -n "$(find "$bundle/widget" -type l -print -quit)" ]; then
  echo "corvane package: symbolic links in the widget are left out:" >&2
  find "$bundle/widget" -type l -printf '  %P\n' >&2
  find "$bundle/widget" -type l -delete
fi
# A packaged application is never in development mode.
sed -i -E 's/"dev_mode": *"[^"]*"/"dev_mode": "NO"/' "$bundle/Info.json"
find "$root" -type d -exec chmod 0755 {} +
find "$bundle" -type f -exec chmod 0644 {} +

depends="$(cd "$work" && dpkg-shlibdeps -O -e"debian/$name/usr/lib/$name/bin/corvane-engine" 2>/dev/null |
  sed -n 's/^shlibs:Depends=//p')"
if [ -z "$depends" ]; then
  echo "corvane package: dpkg-shlibdeps found no libraries for the engine" >&2
  exit 1
fi

"$tool" stage "$widget" "$root" --arch "$arch" --depends "$depends" "${fields[@]}"
(cd "$root" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/md5sums"
dpkg-deb --root-owner-group -Zxz --build "$root" "$out" >/dev/null
echo "corvane: made $out ($name $version)"
echo "  sudo apt-get install $out   # then start it from the menu, or run: $name"
