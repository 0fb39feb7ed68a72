#!/usr/bin/env bash
# ./corvane platform-server as an author starts it: it listens, answers the
# registration exchanges and the start-up report over real HTTP, records
# each request as one JSON line and stops cleanly on SIGTERM.
# Arguments: the driver, the server program.
set -uo pipefail
driver="$(realpath "$1")"
server="$(realpath "$2")"
work="$(mktemp -d)"
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A bad option is refused with the usage.
if CORVANE_PLATFORM_SERVER="$server" "$driver" platform-server --port x 2>"$work/err"; then
  fail "a port that is not a number was accepted"
fi
grep -q "usage:" "$work/err" || fail "no usage for a bad option: $(cat "$work/err")"

# A folder of widgets: one archive of the right form, one that is not.
mkdir -p "$work/apps" "$work/src/2001" "$work/src/bad"
printf '<widget appId="2001" version="1.0"><name>Two</name><icon src="icon.png"/></widget>' \
  >"$work/src/2001/config.xml"
printf 'ICON' >"$work/src/2001/icon.png"
head -c 200000 /dev/urandom >"$work/src/2001/data.bin"
printf '<widget appId="bad"/>' >"$work/src/bad/config.xml"
(cd "$work/src" && python3 -m zipfile -c "$work/apps/two.zip" 2001 && python3 -m zipfile -c "$work/apps/bad.zip" bad)

# Sets base to where the server writing its output to $1 listens, once it
# says so; $2 names the server in the failure.
await_server() {
  base=""
  for _ in $(seq 50); do
    base="$(sed -n 's/^platform server listening on //p' "$1")"
    [ -n "$base" ] && break
    sleep 0.1
  done
  [ -n "$base" ] || { echo "FAIL: $2 did not start: $(cat "$1")"; exit 1; }
}

# The data folder is taken from the caller's folder.
cd "$work"
CORVANE_PLATFORM_SERVER="$server" "$driver" platform-server --port 0 --data data --apps apps \
  >"$work/out" 2>&1 &
pid=$!
await_server "$work/out" "the server"

get() { curl -s -o "$work/body" -w '%{http_code}' "$base$1"; }

status="$(get '/mobile/wg-reg.wg?ver=1.0&screenSize=400*700&imei=dev')"
[ "$status" = 200 ] || fail "platform registration: $status"
corvane_id="$(sed -n 's:.*<corvaneId>\(.*\)</corvaneId>.*:\1:p' "$work/body")"
[ -n "$corvane_id" ] || fail "no corvaneId in $(cat "$work/body")"

status="$(get "/mobile/soft-reg.wg?corvaneId=$corvane_id&appId=7&channelCode=c&ver=1.0&imei=dev&md5Code=abc")"
[ "$status" = 200 ] || fail "software registration: $status"
widget_id="$(sed -n 's:.*<widgetId>\(.*\)</widgetId>.*:\1:p' "$work/body")"
[ -n "$widget_id" ] || fail "no widgetId in $(cat "$work/body")"

status="$(get "/mobile/soft-startup-report.wg?widgetId=$widget_id")"
[ "$status" = 200 ] || fail "start-up report: $status"
grep -q "<mySpaceStatus>" "$work/body" || fail "no mySpaceStatus in $(cat "$work/body")"
grep -q "<widgetAdStatus>0</widgetAdStatus>" "$work/body" ||
  fail "advertisements are on without being asked for: $(cat "$work/body")"

status="$(get '/mobile/soft-reg.wg?appId=7')"
[ "$status" = 400 ] || fail "an incomplete registration answered $status"

# The list offers the one good archive; it downloads whole and in ranges.
status="$(get '/myspace/getAppList.action?portalAppId=1&platFormId=0')"
[ "$status" = 200 ] || fail "app list: $status"
python3 -c 'import json,sys; l=json.load(open(sys.argv[1]))["recommendAppList"]; assert [a["appId"] for a in l]==["2001"] and l[0]["name"]=="Two", l' \
  "$work/body" || fail "app list: $(cat "$work/body")"
curl -s -o "$work/whole.zip" "$base/apps/2001.zip"
cmp -s "$work/whole.zip" "$work/apps/two.zip" || fail "the archive download differs"
status="$(curl -s -o "$work/part" -w '%{http_code}' -r 1000- "$base/apps/2001.zip")"
[ "$status" = 206 ] || fail "a range request answered $status"
tail -c +1001 "$work/apps/two.zip" | cmp -s - "$work/part" || fail "the range holds other bytes"
[ "$(curl -s "$base/apps/2001/icon")" = ICON ] || fail "the icon was not served"
status="$(get '/apps/bad.zip')"
[ "$status" = 404 ] || fail "a refused archive answered $status"

# A batch of kept reports is taken with POST only.
post() { curl -s -o /dev/null -w '%{http_code}' -X "$1" --data-binary "$2" "$base$3"; }
status="$(post POST '[{"startId":"2001"}]' /myspace/delayStartWidget.action)"
[ "$status" = 200 ] || fail "a batch answered $status"
status="$(post post '[]' /myspace/delayStartWidget.action)"
[ "$status" = 501 ] || fail "a lower-case post answered $status"

kill -TERM "$pid"
wait "$pid" || fail "the server ended with $? on SIGTERM"
pid=""

log="$work/data/requests.jsonl"
[ "$(wc -l <"$log")" = 11 ] || fail "expected 11 recorded requests: $(cat "$log")"
python3 - "$log" "$corvane_id" "$widget_id" <<'PY' || fail "recorded requests are wrong: $(cat "$log")"
import json, sys
lines = [json.loads(l) for l in open(sys.argv[1])]
assert [l["path"] for l in lines[:4]] == ["/mobile/wg-reg.wg", "/mobile/soft-reg.wg",
                                          "/mobile/soft-startup-report.wg", "/mobile/soft-reg.wg"]
assert [l["status"] for l in lines] == [200, 200, 200, 400, 200, 200, 200, 200, 404, 200, 501], lines
assert lines[9]["method"] == "POST" and lines[9]["body"] == '[{"startId":"2001"}]', lines[9]
assert lines[6].get("range") == "bytes=1000-" and "range" not in lines[5], lines
assert lines[1]["query"]["corvaneId"] == sys.argv[2]
assert lines[2]["query"]["widgetId"] == sys.argv[3]
assert all(l["method"] == "GET" for l in lines[:9]) and lines[10]["method"] == "post"
PY

# With a folder of advertisements they are switched on and its page
# answers, for requests whose digest matches the digest text.
mkdir -p "$work/ads"
printf '<html><body>folder ad</body></html>' >"$work/ads/index.html"
"$server" --port 0 --data "$work/data2" --ads "$work/ads" --ad-digest-text TEXT >"$work/out2" 2>&1 &
pid=$!
await_server "$work/out2" "the second server"
status="$(get "/mobile/soft-startup-report.wg?widgetId=$widget_id")"
grep -q "<widgetAdStatus>1</widgetAdStatus>" "$work/body" ||
  fail "advertisements are not switched on: $(cat "$work/body")"
md5="$(printf '7TEXT' | md5sum | cut -d' ' -f1)"
status="$(get "/mobile/adver.wg?appid=7&pt=0&dw=320&dh=460&md5=$md5&type=0")"
[ "$status" = 200 ] || fail "the advertisement answered $status"
grep -q "folder ad" "$work/body" || fail "not the folder's page: $(cat "$work/body")"
status="$(get "/mobile/adver.wg?appid=8&pt=0&dw=320&dh=460&md5=$md5&type=0")"
[ "$status" = 403 ] || fail "a digest of another app answered $status"
kill -TERM "$pid"
wait "$pid" || fail "the second server ended with $? on SIGTERM"
pid=""

[ "$failures" -eq 0 ] || exit 1
echo "platform server: all checks passed"
