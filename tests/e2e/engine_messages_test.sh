#!/usr/bin/env bash
# A running engine takes push notifications and rotation requests from later
# invocations of the program (one engine per home folder). Needs a display
# and a session bus: ctest runs it under xvfb-run and dbus-run-session.
set -euo pipefail
engine="$1"
home="$(mktemp -d)"
out="$home/engine.out"
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$home"' EXIT

# Settings are written in batches, a moment after they change.
eventually_in() {
  local pattern="$1" file="$2"
  for _ in $(seq 1 50); do
    grep -q "$pattern" "$file" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

"$engine" run --home "$home" --quit-after 20 >"$out" 2>&1 &
pid=$!
for _ in $(seq 1 150); do
  grep -q "sample: bridge ready" "$out" && break
  sleep 0.1
done
grep -q "sample: bridge ready" "$out" || { echo "the engine did not start"; cat "$out"; exit 1; }

# Options before the payload, and a home folder relative to the caller's.
(cd "$(dirname "$home")" &&
  "$engine" push --home "$(basename "$home")" '{"aps":{"userInfo":{"id":42,"text":"新消息"}}}')
eventually_in '"pushData": "{\\"id\\":42,\\"text\\":\\"新消息\\"}"' "$home/Library/settings.json" ||
  { echo "the push payload was not stored"; cat "$home/Library/settings.json"; exit 1; }

"$engine" rotate --home "$home"

# With no engine running for a home, a message is refused.
other="$(mktemp -d)"
if "$engine" --push '{}' --home "$other" 2>/dev/null; then
  echo "a push without a running engine was accepted"; rm -rf "$other"; exit 1
fi
rm -rf "$other"

kill -TERM "$pid"
wait "$pid" || { echo "the engine did not end cleanly on SIGTERM"; exit 1; }

# Without --home a widget runs in the home its app id names, and a message
# finds that engine through the widget folder (--widget).
data="$(mktemp -d)"
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$home" "$data"' EXIT
cp -rL "$(dirname "$engine")/../Corvane.app/widget" "$data/w"
export XDG_DATA_HOME="$data/share" XDG_CACHE_HOME="$data/cache"
"$engine" run "$data/w" --quit-after 20 >"$data/out" 2>&1 &
pid=$!
for _ in $(seq 1 150); do
  grep -q "sample: bridge ready" "$data/out" && break
  sleep 0.1
done
grep -q "sample: bridge ready" "$data/out" || { echo "the widget did not start"; cat "$data/out"; exit 1; }
"$engine" push --widget "$data/w" '{"aps":{"userInfo":{"id":7}}}'
appid="$(sed -n 's/.*appId="\([^"]*\)".*/\1/p' "$data/w/config.xml" | head -1)"
eventually_in '"pushData": "{\\"id\\":7}"' "$data/share/$appid/Library/settings.json" ||
  { echo "the push did not reach the widget's own home"; ls -R "$data/share" | head -20; exit 1; }
kill -TERM "$pid"
wait "$pid" || { echo "the widget's engine did not end cleanly on SIGTERM"; exit 1; }
echo "2 passed, 0 failed"
