#!/usr/bin/env bash
# A technician prints the channel plan of a PROM file: to a text file through the name dialog
# (compared byte for byte with the expected printout), then on the screen preview.
source "$(dirname "$0")/lib.sh"
HERE="$(cd "$(dirname "$0")" && pwd)"
EXPECTED="$HERE/../print/expected/e2e_plan35_file.txt"
cp "$HERE/../print/fixtures/PLAN35.R40" "$WORK/PLAN35.R40"

start_r40 PLAN35.R40
wait_for "Welcome to R40"
keys Enter
wait_for "HUVUDMENY"

# Destination 2 is FILE from the start, with printer type None.
keys u
wait_for "Utskriftsmeny"
wait_for "Klartext utskrift (FILE)"
keys Down Enter
wait_for "Filnamn"
screen | grep -qF "PLAN35" || fail "the dialog proposes the file's name"
keys Enter
wait_for "HUVUDMENY"
[ -s "$WORK/PLAN35.TXT" ] || fail "no printout file"
if [ "${R40_UPDATE_GOLDEN:-}" = 1 ]; then cp "$WORK/PLAN35.TXT" "$EXPECTED"; fi
cmp "$WORK/PLAN35.TXT" "$EXPECTED" || {
  diff <(iconv -f CP437 -t UTF-8 "$EXPECTED" | tr -d '\r') <(iconv -f CP437 -t UTF-8 "$WORK/PLAN35.TXT" | tr -d '\r') | head -20 >&2
  fail "printout differs from the expected one"
}

# Destination 1 to the screen preview, through the printer settings.
keys u
wait_for "Utskriftsmeny"
keys i
wait_for "Utskriftsinställningar"
keys Up Up Up Enter
wait_for "Destination"
keys Down Down Down Down Down Enter
wait_for "Destination 1:     CON"
keys Escape
wait_for "Klartext utskrift (CON )"
keys Home Enter
# The preview shows each page for half a second before the next one: look without pausing.
# Both are looked for on the same capture, taken again until the page is drawn to its end: a
# loaded machine may turn the page between two captures, or take one in the middle of a page.
seen="" numbered=""
for i in $(seq 1 400); do
  shown=$(screen)
  grep -qF "│ PROM size:  8 * 1FFF" <<<"$shown" || continue
  seen=yes
  if grep -qF " 1  64 │" <<<"$shown"; then numbered=yes; break; fi
done
[ -n "$seen" ] || fail "the preview never showed the PROM-info box"
[ -n "$numbered" ] || fail "page and line numbers in the preview"
wait_for "HUVUDMENY"

keys a
expect_exit 0
ls "$WORK" | grep -v -e '^PLAN35.R40$' -e '^PLAN35.TXT$' -e '^run.sh$' -e '^exit-code$' && fail "stray files"
exit 0
