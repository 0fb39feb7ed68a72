#!/usr/bin/env bash
# The API reference generator against the real declarations, and against a
# description that names a method no object declares.
# Arguments: the generator, the source tree.
set -uo pipefail
generator="$1"
src="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

python3 "$generator" "$src/resources/plugin.xml" "$src/plugins/BuiltinPlugins.cpp" \
  "$src/docs/reference" "$work/api.md" || fail "the generator failed on the real sources"

# Every declared object has a section, and every declared method a row.
python3 - "$src/resources/plugin.xml" "$work/api.md" <<'PY' || fail "objects or methods are missing"
import re, sys, xml.etree.ElementTree as ET
text = open(sys.argv[2], encoding="utf-8").read()
missing = []
for plugin in ET.parse(sys.argv[1]).getroot().findall("plugin"):
    name = plugin.get("name")
    parts = text.split("\n## " + name + "\n")
    if len(parts) != 2:
        missing.append(name)
        continue
    section = parts[1].split("\n## ")[0]
    for method in plugin.findall("method"):
        if not re.search(r"^\| [^|]*`" + re.escape(method.get("name")) + "`", section, re.M):
            missing.append(name + "." + method.get("name"))
if missing:
    print("missing:", ", ".join(missing))
    sys.exit(1)
PY

# Registered plugins are marked as built, the others as without a plugin.
for object in zodFileMgr zodWindow zodAppCenter zodAudio zodCamera; do
  grep -q "^| \[\`$object\`\](#${object,,}) | .* | yes |$" "$work/api.md" || fail "$object is not marked as built"
done
cp -R "$src/plugins" "$work/plugins"
sed 's/registerClass<EUExFileMgr>("EUExFileMgr");//' "$src/plugins/BuiltinPlugins.cpp" >"$work/plugins/Builtin.cpp"
python3 "$generator" "$src/resources/plugin.xml" "$work/plugins/Builtin.cpp" "$src/docs/reference" "$work/fewer.md"
grep -q '^| \[`zodFileMgr`\](#zodfilemgr) | .* | no plugin yet |$' "$work/fewer.md" ||
  fail "the status does not follow the registered plugins"

# Error codes carry their kind in words.
grep -q '1090701 "参数错误" (a wrong or missing argument)' "$work/api.md" || fail "error codes without words"

# A description of an undeclared method stops the generator with a reason.
cp -R "$src/docs/reference" "$work/reference"
sed -i 's/^| `createFile` .*$/&\n| `teleport` | place | none |/' "$work/reference/zodFileMgr.md"
if python3 "$generator" "$src/resources/plugin.xml" "$src/plugins/BuiltinPlugins.cpp" \
  "$work/reference" "$work/bad.md" 2>"$work/err"; then
  fail "an undeclared method was described without complaint"
fi
grep -q "zodFileMgr.teleport is not declared in plugin.xml" "$work/err" || fail "unclear refusal: $(cat "$work/err")"

# An argument list that does not match what the plugin's method reads stops
# the generator: one argument left out of the description, and one more read
# by the plugin than the description lists.
cp -R "$src/docs/reference" "$work/short"
sed -i 's/^| `open` | 0 opId; 1 method (`GET` or `POST`, any letter case); 2 URL; 3 time-out in milliseconds |/| `open` | 0 opId; 1 method; 2 URL |/' \
  "$work/short/zodXmlHttpMgr.md"
if python3 "$generator" "$src/resources/plugin.xml" "$src/plugins/BuiltinPlugins.cpp" \
  "$work/short" "$work/short.md" 2>"$work/err"; then
  fail "a short argument list was accepted"
fi
grep -q "zodXmlHttpMgr.open lists 3 argument(s) but the plugin reads 4" "$work/err" ||
  fail "unclear refusal of a short list: $(cat "$work/err")"
cp -R "$src/plugins" "$work/longer"
sed -i 's/^void EUExEmail::open(const std::vector<std::string>& args) {$/&\n  (void)arg(args, 4);/' \
  "$work/longer/email/EUExEmail.cpp"
grep -q "(void)arg(args, 4);" "$work/longer/email/EUExEmail.cpp" || fail "the test could not change the plugin"
if python3 "$generator" "$src/resources/plugin.xml" "$work/longer/BuiltinPlugins.cpp" \
  "$src/docs/reference" "$work/longer.md" 2>"$work/err"; then
  fail "a plugin reading more than its description lists was accepted"
fi
grep -q "zodEmail.open lists 4 argument(s) but the plugin reads 5" "$work/err" ||
  fail "unclear refusal of a longer read: $(cat "$work/err")"

echo "$failures failed"
[ "$failures" -eq 0 ]
