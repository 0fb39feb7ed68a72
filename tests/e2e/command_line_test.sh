#!/usr/bin/env bash
# The command line as a widget author meets it, through the ./corvane driver:
# the usage text, paths taken from the caller's folder, messages refused
# with a clear reason, and the remote inspector of a headless run.
# Arguments: the driver, the engine program, the engine's built bundle.
set -uo pipefail
driver="$(realpath "$1")"
engine="$(realpath "$2")"
bundle="$(realpath "$3")"
work="$(mktemp -d)"
trap 'kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
pid=""
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Help prints the usage and nothing of the script around it.
help="$("$driver" help)" || fail "help exited with $?"
[ "$help" = "$("$driver" --help)" ] || fail "help and --help differ"
if grep -qvE '^(usage: |  )' <<<"$help"; then
  fail "help printed more than the usage:"$'\n'"$help"
fi

# A push payload that is not JSON is refused before anything is sent.
if "$engine" push --home "$work/h" '{"aps":' 2>"$work/err"; then
  fail "a push that is not JSON was accepted"
fi
grep -q "not valid JSON" "$work/err" || fail "no reason for the refused push: $(cat "$work/err")"

# Without a session bus a message cannot reach any engine: one clear line.
if env -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$work/none" \
  "$driver" push --home "$work/h" '{}' 2>"$work/err"; then
  fail "a push without a session bus was accepted"
fi
if [ "$(wc -l <"$work/err")" -ne 1 ] || ! grep -q "^corvane: no session bus: .*dbus-run-session" "$work/err"; then
  fail "unclear message without a session bus: $(cat "$work/err")"
fi

# Relative paths are the caller's, and a headless run (no display of its
# own) serves the inspector on the address it prints.
cp -rL "$bundle/widget" "$work/mywidget"
cd "$work"
env -u DISPLAY -u WAYLAND_DISPLAY CORVANE_ENGINE="$engine" "$driver" run mywidget --headless \
  --home home --quit-after 15 --screenshot shot.png --inspect >out 2>&1 &
pid=$!
for _ in $(seq 1 150); do
  grep -q "sample: bridge ready" out && break
  sleep 0.1
done
address="$(sed -n 's|^inspector: http://\(127\.0\.0\.1:[0-9]*\)$|\1|p' out)"
if [ -z "$address" ]; then
  fail "no inspector address printed"
elif ! exec 3<>"/dev/tcp/${address%:*}/${address#*:}"; then
  fail "nothing listens on the inspector address $address"
else
  printf 'GET / HTTP/1.0\r\nHost: %s\r\n\r\n' "$address" >&3
  grep -q "$work/home/Library/Corvane.app/widget/index.html" <&3 ||
    fail "the inspector does not list the widget's page"
  exec 3<&-
fi
wait "$pid" || fail "the run ended with $?: $(cat out)"
pid=""
[ "$(readlink home/Library/Corvane.app/widget)" = "$work/mywidget" ] ||
  fail "the widget folder was not taken from the caller's folder"
[ -s shot.png ] || fail "no screenshot in the caller's folder"

[ "$failures" -eq 0 ] || exit 1
echo "passed"
