#!/usr/bin/env bash
# The package check before every build and run: one dpkg-query when all is
# installed, and apt-get for exactly what is missing. dpkg-query, apt-get
# and sudo are stand-ins that log their calls.
# Argument: scripts/install-deps.sh.
set -uo pipefail
script="$(realpath "$1")"
fake="$(mktemp -d)"
trap 'rm -rf "$fake"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Answers like dpkg-query -W -f='${Package} ${Status}\n' for every package
# asked for, except those in $MISSING, which it does not know.
cat >"$fake/dpkg-query" <<'FAKE'
#!/usr/bin/env bash
echo "dpkg-query $*" >>"$LOG"
shift 2
status=0
for p in "$@"; do
  if [[ " $MISSING " == *" $p "* ]]; then
    echo "dpkg-query: no packages found matching $p" >&2; status=1
  else
    echo "$p install ok installed"
  fi
done
exit $status
FAKE
printf '#!/usr/bin/env bash\necho "apt-get $*" >>"$LOG"\n' >"$fake/apt-get"
printf '#!/usr/bin/env bash\nexec "$@"\n' >"$fake/sudo"
chmod +x "$fake"/*

export LOG="$fake/log" PATH="$fake:$PATH"
MISSING="" "$script" >/dev/null || fail "the check failed with all installed"
[ "$(grep -c . "$LOG")" -eq 1 ] && grep -q "^dpkg-query " "$LOG" ||
  fail "all installed, yet more than one query: $(cat "$LOG")"

: >"$LOG"
MISSING="xdotool cmake" "$script" >/dev/null || fail "the install failed"
grep -qx "apt-get update" "$LOG" || fail "no apt-get update: $(cat "$LOG")"
grep -qE "^apt-get install -y .* cmake xdotool$" "$LOG" ||
  fail "not exactly the missing packages installed: $(cat "$LOG")"

[ "$failures" -eq 0 ] || exit 1
echo "passed"
