#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The core's catalogues (po/): the template is extracted from the sources with xgettext, and each
# language's file is written by hand from it.
#   scripts/translations.sh update   refresh po/corvella-autodownload.pot and merge it into each po/<language>.po
#   scripts/translations.sh check    fail unless every language translates every text the sources use,
#                                    with no entry left fuzzy or empty, and the template is up to date
source "$(dirname "$0")/lib.sh"
domain=corvella-autodownload
po="$ROOT/po"

# The texts the core shows: tr("..."), tr_n("one", "other", n) and tr_noop("...") for a constant
# translated where it is shown. Tests and fuzz targets show nothing to a user. Then the menu entry's
# texts but its Name, which is the program's, and the software centre's description.
extract() {
  (cd "$ROOT" && find core -path core/tests -prune -o -path core/fuzz -prune -o \( -name '*.cpp' -o -name '*.h' \) -print |
    LC_ALL=C sort |
    xgettext --files-from=- --output="$1" --language=C++ --from-code=UTF-8 \
      --keyword --keyword=tr --keyword=tr_n:1,2 --keyword=tr_noop \
      --add-comments=TRANSLATORS: --add-location=file --no-wrap \
      --package-name="Corvella Auto-Downloader" --msgid-bugs-address=support@corvella.com)
  (cd "$ROOT" && xgettext --join-existing --output="$1" --language=Desktop \
    --keyword --keyword=GenericName --keyword=Comment --keyword=Keywords --add-comments=TRANSLATORS: \
    --add-location=file --no-wrap packaging/com.corvella.autodownload.desktop)
  (cd "$ROOT" && xgettext --join-existing --output="$1" --its=/usr/share/gettext/its/metainfo.its \
    --add-location=file --no-wrap packaging/com.corvella.autodownload.metainfo.xml)
}

languages() { grep -v '^#' "$po/LINGUAS"; }

case "${1:-}" in
  update)
    extract "$po/$domain.pot"
    for language in $(languages); do
      msgmerge --quiet --no-wrap --update --backup=none "$po/$language.po" "$po/$domain.pot"
    done
    say "Updated $po/$domain.pot; translate the new or fuzzy entries in each po/<language>.po"
    ;;
  check)
    fresh="$(mktemp "${TMPDIR:-/tmp}/$domain.XXXXXX.pot")"
    trap 'rm -f "$fresh"' EXIT
    extract "$fresh"
    failed=0
    # msgcmp counts an empty or fuzzy translation as missing.
    for language in $(languages); do
      msgcmp "$po/$language.po" "$fresh" || { echo "po/$language.po lacks the translations above" >&2; failed=1; }
      msgfmt --check --check-accelerators=_ --output-file=/dev/null "$po/$language.po" || failed=1
    done
    msgcmp --use-untranslated "$po/$domain.pot" "$fresh" ||
      { echo "po/$domain.pot is out of date: run scripts/translations.sh update" >&2; failed=1; }
    [ "$failed" -eq 0 ] || die "the catalogues do not cover the core's texts"
    echo "catalogues ok: $(languages | tr '\n' ' ')"
    ;;
  *) die "usage: scripts/translations.sh update|check" ;;
esac
