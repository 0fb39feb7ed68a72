#!/usr/bin/env bash
# The Debian package of a widget: the sample widget's package passes
# desktop-file-validate, appstreamcli and lintian; widgets that cannot make
# a package are refused with the reason; a protected widget ships protected
# pages. Where the test runs as root on a machine of its own (CI=true), the
# package is installed with apt-get, its launcher runs headless and shows
# the page, writes only under XDG_DATA_HOME, and apt-get remove takes
# everything away.
# Arguments: the driver, scripts/package-widget.sh, the build folder,
# resources/widget.
set -uo pipefail
driver="$(realpath "$1")"
package="$(realpath "$2")"
build="$(realpath "$3")"
sample="$(realpath "$4")"
here="$(dirname "$(realpath "$0")")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
cd "$work"

# The sample widget's package, made as an author makes it, and what the
# desktop's validators say of it.
if ! CORVANE_PACKAGE_BUILD="$build" "$driver" package "$sample" --out sample.deb >make.out 2>&1; then
  fail "the sample widget made no package: $(cat make.out)"
  exit 1
fi
dpkg-deb -x sample.deb tree
dpkg-deb -f sample.deb Package Version Depends >fields
grep -qx "Package: corvane-sample" fields || fail "package name: $(cat fields)"
grep -qx "Version: 1.0.0" fields || fail "version: $(cat fields)"
grep -q "^Depends: .*libwebkitgtk-6.0-4" fields || fail "Depends lacks the web view's library: $(cat fields)"
desktop="tree/usr/share/applications/org.corvane.widget.w10001001.desktop"
[ -f "$desktop" ] || fail "no desktop entry: $(cd tree && find . -name '*.desktop')"
desktop-file-validate "$desktop" >validate.out 2>&1 || fail "desktop-file-validate: $(cat validate.out)"
grep -qx "MimeType=x-scheme-handler/org.corvane.widget.w10001001;" "$desktop" ||
  fail "the desktop entry does not take the app's addresses: $(cat "$desktop")"
appstreamcli validate --no-net tree/usr/share/metainfo/org.corvane.widget.w10001001.metainfo.xml \
  >appstream.out 2>&1 || fail "appstreamcli validate: $(cat appstream.out)"
for size in 16 32 48 64; do
  icon="tree/usr/share/icons/hicolor/${size}x${size}/apps/org.corvane.widget.w10001001.png"
  file "$icon" | grep -q "PNG image data, $size x $size" || fail "icon $size: $(file "$icon")"
done
[ -x tree/usr/lib/corvane-sample/bin/corvane-engine ] || fail "no engine program in the package"
cmp -s "$sample/index.html" tree/usr/lib/corvane-sample/share/corvane/Corvane.app/widget/index.html ||
  fail "the bundle's main widget is not the packaged widget"
grep -q '"dev_mode": "NO"' tree/usr/lib/corvane-sample/share/corvane/Corvane.app/Info.json ||
  fail "the packaged engine is in development mode"
lintian --tag-display-limit 0 sample.deb >lintian.out 2>&1
if grep -q '^E:' lintian.out; then
  fail "lintian reports errors: $(grep '^E:' lintian.out)"
fi

# Widgets that cannot make a package: each refused with its reason, and no
# package written.
cp -R "$sample" broken
cat >broken/config.xml <<'XML'
<widget appId="1" version="1"><name>broken</name><content src="index.html"</widget>
XML
cp -R "$sample" chinese
sed -i 's|<name>Corvane Sample</name>|<name>记事本</name>|' chinese/config.xml
cp -R "$sample" textual
echo "not a picture" >textual/icon.png
cp -R "$sample" iconless
rm iconless/icon.png
check_refusal() {
  local folder="$1" pattern="$2"
  if "$package" "$build" "$folder" --out "$folder.deb" >"$folder.out" 2>&1; then
    fail "$folder was packaged"
  elif ! grep -q -- "$pattern" "$folder.out"; then
    fail "$folder: the refusal does not say '$pattern': $(cat "$folder.out")"
  fi
  [ ! -e "$folder.deb" ] || fail "$folder left a package behind"
}
check_refusal broken "config.xml is not well-formed XML"
check_refusal chinese 'made the package name "记事本"'
check_refusal textual "is not an image"
check_refusal iconless "icon.png that config.xml names (<icon src>) is missing"
"$package" "$build" chinese --name notebook --version 2.0 --out notebook.deb >notebook.out 2>&1 ||
  fail "--name and --version did not make the package: $(cat notebook.out)"
[ "$(dpkg-deb -f notebook.deb Package Version | tr '\n' ' ')" = "Package: notebook Version: 2.0 " ] ||
  fail "the overrides were not used: $(dpkg-deb -f notebook.deb Package Version)"

# A widget that asks for protected pages ships them protected.
cp -R "$sample" secret
sed -i 's|</widget>|<obfuscation>true</obfuscation></widget>|' secret/config.xml
sed -i 's|<name>Corvane Sample</name>|<name>Secret Sample</name>|' secret/config.xml
"$package" "$build" secret --out secret.deb >secret.out 2>&1 || fail "secret: $(cat secret.out)"
dpkg-deb -x secret.deb secret-tree
page="secret-tree/usr/lib/secret-sample/share/corvane/Corvane.app/widget/index.html"
[ "$(tail -c 17 "$page" 2>/dev/null)" = "QUELMO Safe Guard" ] || fail "the start page is not protected"
if grep -q "<html" "$page" 2>/dev/null; then fail "the protected page is readable"; fi

# Installed for real: only as root where the machine is the test's own.
if [ "$(id -u)" -eq 0 ] && [ "${CI:-}" = "true" ]; then
  export DEBIAN_FRONTEND=noninteractive
  if apt-get install -y "$work/sample.deb" >install.out 2>&1; then
    listed="$(dpkg -L corvane-sample)"
    marker="$work/before-run"
    touch "$marker"
    sleep 1
    command -v corvane-sample >/dev/null || fail "no launcher on the PATH"
    mkdir -p xdg
    XDG_DATA_HOME="$work/xdg" corvane-sample --headless --quit-after 20 --screenshot "$work/shot.png" \
      >run.out 2>&1 || fail "the installed launcher failed: $(cat run.out)"
    if [ ! -s shot.png ]; then
      fail "no screenshot from the installed application: $(cat run.out)"
    elif ! python3 "$here/png_has_colour.py" shot.png 35,57,93; then
      fail "the screenshot does not show the sample page's header"
    fi
    [ -d xdg/10001001/Documents ] || fail "nothing written under XDG_DATA_HOME: $(cd xdg && find . | head)"
    changed="$(find /usr/lib/corvane-sample -newer "$marker" | head)"
    [ -z "$changed" ] || fail "the installed engine wrote next to its program: $changed"
    apt-get remove -y corvane-sample >remove.out 2>&1 || fail "apt-get remove: $(cat remove.out)"
    while read -r path; do
      if [ -f "$path" ] || [ -L "$path" ]; then fail "left after removal: $path"; fi
    done <<<"$listed"
    [ ! -e /usr/lib/corvane-sample ] || fail "/usr/lib/corvane-sample is left after removal"
  else
    fail "apt-get install: $(cat install.out)"
  fi
else
  echo "not installed: the installation runs as root with CI=true only"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "package test passed"
