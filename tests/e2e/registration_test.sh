#!/usr/bin/env bash
# The engine registers with ./corvane platform-server started here: the
# first start sends the platform registration, the software registration
# with the right signature and the start-up report, in that order; the
# second start sends only the start-up report.
# Arguments: the engine program, the server program, the engine's built bundle.
set -uo pipefail
engine="$(realpath "$1")"
server="$(realpath "$2")"
bundle="$(realpath "$3")"
work="$(mktemp -d)"
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT

"$server" --port 0 --data "$work/data" >"$work/server.out" 2>&1 &
pid=$!
base=""
for _ in $(seq 50); do
  base="$(sed -n 's/^platform server listening on //p' "$work/server.out")"
  [ -n "$base" ] && break
  sleep 0.1
done
[ -n "$base" ] || { echo "FAIL: the server did not start: $(cat "$work/server.out")"; exit 1; }
log="$work/data/requests.jsonl"

# Runs the sample widget until `count` requests have been recorded (or 20 s
# have passed), then lets the run end.
start_engine() {
  local count="$1"
  "$engine" run --home "$work/home" --headless --quit-after 6 --platform-server "$base" \
    >>"$work/engine.out" 2>&1
  local status=$?
  [ "$status" -eq 0 ] || { echo "FAIL: the engine ended with $status"; cat "$work/engine.out"; exit 1; }
  for _ in $(seq 50); do
    [ "$(wc -l <"$log" 2>/dev/null || echo 0)" -ge "$count" ] && return
    sleep 0.1
  done
}

start_engine 3
first="$(wc -l <"$log")"
start_engine 4
# Nothing more may come after the second start's report.
sleep 1

python3 - "$log" "$bundle/Info.json" "$first" <<'PY'
import hashlib, json, sys
lines = [json.loads(l) for l in open(sys.argv[1])]
info = json.load(open(sys.argv[2]))
first = int(sys.argv[3])
paths = [l["path"] for l in lines]
expected = ["/mobile/wg-reg.wg", "/mobile/soft-reg.wg", "/mobile/soft-startup-report.wg",
            "/mobile/soft-startup-report.wg"]
if paths != expected or first != 3:
    sys.exit(f"FAIL: requests {paths} (first start: {first}), expected {expected}")
reg, soft, report1, report2 = lines
assert reg["query"]["ver"] == info["corvane_version"], reg
assert "*" in reg["query"]["screenSize"], reg
assert reg["query"]["imei"], reg
q = soft["query"]
assert q["appId"] == "10001001" and q["ver"] == "1.0.0" and q["channelCode"] == "corvane", q
assert q["imei"] == reg["query"]["imei"], q
s = info["registration_salts"]
pieces = [q["imei"], s[0], q["corvaneId"], s[1], q["appId"], s[2], q["ver"], s[3], q["channelCode"]]
want = hashlib.md5("".join(pieces).encode()).hexdigest()
if q["md5Code"] != want:
    sys.exit(f"FAIL: md5Code {q['md5Code']}, expected {want}")
assert all(l["status"] == 200 for l in lines), lines
assert report1["query"]["widgetId"] and report1["query"] == report2["query"], (report1, report2)
print("registration: all checks passed")
PY
