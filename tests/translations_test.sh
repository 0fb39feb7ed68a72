#!/usr/bin/env bash
# Every text the engine marks for translation (tr(), N_()) has a translation
# in each catalog under po/, and no catalog keeps texts the engine no longer
# shows. Argument: the source folder.
set -uo pipefail
source_dir="$(realpath "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$source_dir"
find app base bridge browser platform plugins widget appcenter -name '*.cpp' -o -name '*.h' |
  LC_ALL=C sort >"$work/files"
xgettext --from-code=UTF-8 --language=C++ --keyword=tr --keyword=N_ --files-from="$work/files" \
  --omit-header -o "$work/corvane.pot" || exit 1
failures=0
for catalog in po/*.po; do
  if ! msgcmp "$catalog" "$work/corvane.pot" 2>"$work/missing"; then
    echo "FAIL: $catalog lacks translations:"; cat "$work/missing"; failures=$((failures + 1))
  fi
  # Texts the catalog has that the engine does not mark.
  # Texts the catalog has that the engine does not mark become obsolete
  # ("#~") in a merge with the extracted texts.
  msgmerge --quiet --no-fuzzy-matching -o "$work/merged.po" "$catalog" "$work/corvane.pot" || exit 1
  if grep -q '^#~ msgid' "$work/merged.po"; then
    echo "FAIL: $catalog has texts the engine no longer shows:"
    grep '^#~ msgid' "$work/merged.po"; failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] && echo "translations complete"
exit "$failures"
