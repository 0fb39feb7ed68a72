#!/usr/bin/env bash
# What a widget author meets: a widget made with `create` passes its own
# tests, a failing or hanging test page fails the run in TAP and JUnit,
# broken widgets say what is wrong (on the terminal, and in the window of a
# development run), and `run --watch` reloads the page when a file changes.
# Arguments: the driver, the engine program, the engine's built bundle.
set -uo pipefail
driver="$(realpath "$1")"
engine="$(realpath "$2")"
export CORVANE_BUNDLE="$(realpath "$3")" CORVANE_ENGINE="$engine"
tools="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
cd "$work"
# The folder as the engine resolves it, links and all.
here="$(pwd -P)"

# Whether the PNG $1 has a pixel of the colour $2 ("r,g,b"): the error
# page's title band, which a white or half-drawn window lacks.
png_has_colour() { python3 "$tools/png_has_colour.py" "$1" "$2"; }

# A new widget passes its own tests, from a relative folder, with JUnit.
"$driver" create demo demo >create.out 2>&1 || fail "create failed: $(cat create.out)"
if "$driver" create demo demo >/dev/null 2>&1; then
  fail "create wrote over a widget folder that exists"
fi
"$driver" test-widget demo --junit demo.xml >tap.out 2>tap.err || fail "the new widget's tests failed: $(cat tap.out tap.err)"
[ "$(head -1 tap.out)" = "TAP version 13" ] || fail "the TAP report does not start with its version: $(cat tap.out)"
grep -q "^ok 2 - tests/app.html: a note is saved and read back$" tap.out || fail "missing TAP line: $(cat tap.out)"
grep -q "^1\.\.2$" tap.out || fail "no TAP plan: $(cat tap.out)"
grep -q '<testsuites name="demo" tests="2" failures="0"' demo.xml || fail "JUnit: $(cat demo.xml)"

# A failing check, a page that throws and a page that never ends: each
# fails the run, in TAP and in JUnit.
cat >demo/tests/broken.html <<'HTML'
<!DOCTYPE html><html><body><script>
window.zodOnload = function () {
  zodTest.ok('one and one are three', 1 + 1 === 3, 'got ' + (1 + 1));
  zodTest.ok('the page has a body', !!document.body);
  zodTest.done();
};
</script></body></html>
HTML
cat >demo/tests/hangs.html <<'HTML'
<!DOCTYPE html><html><body><script>
window.zodOnload = function () { zodTest.ok('started', true); };
</script></body></html>
HTML
cat >demo/tests/throws.html <<'HTML'
<!DOCTYPE html><html><body><script>
var broken = ;
</script><script>
window.zodOnload = function () { zodTest.ok('runs', true); zodTest.done(); };
</script></body></html>
HTML
if "$driver" test-widget demo --timeout 3 --junit demo.xml >tap.out 2>tap.err; then
  fail "test-widget passed with failing pages: $(cat tap.out)"
fi
grep -q "^not ok [0-9]* - tests/broken.html: one and one are three$" tap.out || fail "no failing TAP line: $(cat tap.out)"
grep -q 'message: "got 2"' tap.out || fail "the check's detail is missing: $(cat tap.out)"
grep -q "^ok [0-9]* - tests/broken.html: the page has a body$" tap.out || fail "a passing check of a failing page: $(cat tap.out)"
grep -q "^not ok [0-9]* - tests/hangs.html: timed out: zodTest.done() was not called within 3 s$" tap.out ||
  fail "no time-out line: $(cat tap.out)"
grep -q "^not ok [0-9]* - tests/throws.html: Uncaught SyntaxError: .* ($here/demo/tests/throws.html:2" tap.out ||
  fail "the page's syntax error did not fail it at the author's own file: $(cat tap.out)"
if grep -q "corvane-test-" tap.out tap.err; then
  fail "the test run's temporary copy is named: $(cat tap.out tap.err)"
fi
grep -q '<failure message="got 2"/>' demo.xml || fail "JUnit lacks the failure: $(cat demo.xml)"
grep -q '<testsuites name="demo" tests="8" failures="3"' demo.xml || fail "JUnit counts: $(cat demo.xml)"
rm demo/tests/broken.html demo/tests/hangs.html demo/tests/throws.html

# Broken widgets say what is wrong, and a run that cannot show its start
# page ends with status 1.
mkdir -p badxml nostart script
printf '<?xml version="1.0"?>\n<widget appId="1" version="1">\n  <name>x</name\n  <content src="index.html"/>\n</widget>\n' >badxml/config.xml
echo '<html><body>x</body></html>' >badxml/index.html
printf '<widget appId="2" version="1"><name>x</name><content src="main.html"/></widget>\n' >nostart/config.xml
printf '<widget appId="3" version="1"><name>x</name><content src="index.html"/></widget>\n' >script/config.xml
printf '<html><body>\n<script src="js/gone.js"></script>\n<script>\nvar x = ;\n</script></body></html>\n' >script/index.html
while read -r widget expected; do
  "$engine" run "$widget" --home "h-$widget" --headless --quit-after 10 >run.out 2>run.err
  status=$?
  grep -q -- "$expected" run.err || fail "$widget: no line like '$expected' in: $(cat run.err)"
  if [ "$widget" != script ] && [ "$status" -eq 0 ]; then
    fail "$widget: the run ended with status 0"
  fi
done <<'CASES'
badxml ^corvane: config.xml is not well-formed XML: .* at line 4, column 3 (.*/badxml/config.xml)$
nostart ^corvane: the start page "main.html" that config.xml names (<content src>) is not in .*/nostart$
script ^error: Uncaught SyntaxError: .* (/.*/script/index.html:4:
script ^error: failed to load script /.*/script/js/gone.js$
CASES
# The last run was the script widget's: its errors name the author's files.
if grep -q "Corvane.app/widget" run.err; then
  fail "error locations name the engine's copy: $(cat run.err)"
fi

# A development run shows the problem in the window instead of a white page.
CORVANE_DEV_MODE=YES "$engine" run badxml --home h-dev --headless --quit-after 12 \
  --screenshot dev.png >dev.out 2>&1
if [ ! -f dev.png ]; then
  fail "no screenshot of the development run: $(cat dev.out)"
elif ! png_has_colour dev.png 179,38,30; then
  fail "the development run shows no error page"
fi
"$engine" run badxml --home h-plain --headless --quit-after 12 --screenshot plain.png >plain.out 2>&1
if [ ! -f plain.png ]; then
  fail "no screenshot of the run outside development mode: $(cat plain.out)"
elif png_has_colour plain.png 179,38,30; then
  fail "the error page was shown outside development mode"
fi

# run --watch: saving a file of the widget reloads the page.
"$engine" run demo --watch --home h-watch --headless --quit-after 30 >watch.out 2>&1 &
pid=$!
for _ in $(seq 1 150); do grep -q "^demo: ready$" watch.out && break; sleep 0.1; done
grep -q "^demo: ready$" watch.out || fail "the watched widget did not start: $(cat watch.out)"
sed -i "s/'demo: '/'demo edited: '/" demo/index.html
for _ in $(seq 1 100); do grep -q "^demo edited: ready$" watch.out && break; sleep 0.1; done
grep -q "^demo edited: ready$" watch.out || fail "the page was not reloaded after the edit: $(cat watch.out)"
kill -TERM "$pid"; wait "$pid"; pid=""

# In a development run with --watch, the error page gives way to the
# widget once the missing start page is written.
CORVANE_DEV_MODE=YES "$engine" run nostart --watch --home h-mend --headless --quit-after 30 \
  >mend.out 2>&1 &
pid=$!
for _ in $(seq 1 150); do grep -q "^corvane: watching " mend.out && break; sleep 0.1; done
sleep 3
printf '<html><body><script>console.log("nostart: mended")</script></body></html>\n' >nostart/main.html
for _ in $(seq 1 100); do grep -q "^nostart: mended$" mend.out && break; sleep 0.1; done
grep -q "^nostart: mended$" mend.out || fail "the mended start page did not replace the error page: $(cat mend.out)"
kill -TERM "$pid"; wait "$pid"; pid=""

echo "$failures failed"
[ "$failures" -eq 0 ]
