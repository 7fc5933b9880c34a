#!/usr/bin/env bash
# check-translations.sh SOURCE_DIR [LUPDATE] [--update]
#
# Fails, naming each one, when a text of the interface has no finished English
# translation in translations/kovrel_en.ts: lupdate reads the sources into a
# copy of that file, and every message it leaves unfinished there is missing
# from the translation (new, or its Chinese source changed).
# --update runs the same lupdate on translations/kovrel_en.ts itself, which
# is how new texts get into the file to be translated.
# The program's own pages (resources/*.html) are translated whole: each needs
# resources/en/ with the same name, listed in resources/kovrel.qrc, with the
# same {{placeholders}} and element ids that the program fills in and finds.
set -euo pipefail

src=${1:?usage: check-translations.sh SOURCE_DIR [LUPDATE] [--update]}
lupdate=${2:-lupdate}
update=${3:-}
if ! command -v "$lupdate" >/dev/null 2>&1; then
  echo "check-translations: lupdate not found ($lupdate); scripts/install-deps.sh installs qt6-l10n-tools" >&2
  exit 1
fi

ts="$src/translations/kovrel_en.ts"
# The layers that hold the program's texts; tools/ and tests/ show nothing to a user.
run_lupdate() {
  (cd "$src" && "$lupdate" -silent -extensions cpp,h -locations none -no-obsolete \
    -I . -source-language zh_CN -target-language en_US \
    core browser store update portal courses history ui app -ts "$1")
}

if [ "$update" = "--update" ]; then
  run_lupdate "$ts"
  exit 0
fi

marks() { grep -o -e '{{[A-Za-z]*}}' -e ' id="[^"]*"' "$1" | sort -u; }
pages_missing=0
for page in "$src"/resources/*.html; do
  name=$(basename "$page")
  english="$src/resources/en/$name"
  if [ ! -f "$english" ]; then
    echo "missing English page: resources/$name has no resources/en/$name"
    pages_missing=$((pages_missing + 1))
    continue
  fi
  grep -q "<file>en/$name</file>" "$src/resources/kovrel.qrc" \
    || { echo "resources/en/$name is not listed in resources/kovrel.qrc"; pages_missing=$((pages_missing + 1)); }
  if [ "$(marks "$page")" != "$(marks "$english")" ]; then
    echo "resources/en/$name differs from resources/$name in its placeholders or ids:"
    diff <(marks "$page") <(marks "$english") || true
    pages_missing=$((pages_missing + 1))
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$ts" "$work/check.ts"
run_lupdate "$work/check.ts"

# One message at a time: its context, its (possibly multi-line) source, and
# whether its translation is finished.
texts_ok=1
awk '
  /<name>/ { ctx = $0; sub(/.*<name>/, "", ctx); sub(/<\/name>.*/, "", ctx) }
  /<source>/ { insrc = 1; text = "" }
  insrc { text = text (text == "" ? "" : "\\n") $0 }
  /<\/source>/ { insrc = 0; sub(/^[ \t]*<source>/, "", text); sub(/<\/source>.*$/, "", text) }
  /<translation/ {
    if ($0 ~ /type="unfinished"/ || $0 ~ /<translation><\/translation>/ || $0 ~ /<translation\/>/) {
      printf "missing English translation [%s]: %s\n", ctx, text
      bad++
    }
  }
  END {
    if (bad) { printf "%d text(s) of the interface have no English translation in translations/kovrel_en.ts\n", bad; exit 1 }
  }
' "$work/check.ts" || texts_ok=0
if [ "$pages_missing" -gt 0 ]; then
  echo "$pages_missing page(s) of the program have no matching English version"
fi
[ "$texts_ok" -eq 1 ] && [ "$pages_missing" -eq 0 ] || exit 1
echo "every text and page of the interface has an English translation"
