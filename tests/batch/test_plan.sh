#!/usr/bin/env bash
# --plan: the channel plan printout of the print engine, as a printout to a text file with the
# printer type None gives it, in UTF-8 with LF line ends; pages and printouts end in a form feed.
source "$(dirname "$0")/lib.sh"

run --plan PLAN35.R40
expect_rc 0
expect_err ""
iconv -f CP437 -t UTF-8 "$HERE/../print/expected/e2e_plan35_file.txt" | tr -d '\r' > expected.txt
diff -u expected.txt "$OUT" >&2 || fail "the plan differs from the printout to a file"
grep -q $'\r' "$OUT" && fail "a CR in the plan"

# Two files, and one that cannot be read between them: two printouts, exit code 1.
run --plan BASE7.R40 NONE.R40 PLAN35.R40
expect_rc 1
expect_err "r40: NONE.R40: File not found"
[ "$(grep -c 'Filnamn: ' "$OUT")" = 2 ] || fail "two printouts"
grep -qF "Filnamn: BASE7.R40;1" "$OUT" || fail "the first file's printout"
[ "$(tr -cd '\f' < "$OUT" | wc -c)" = 2 ] || fail "each printout ends with a form feed"
grep -qF "Bas 7 Göteborg, kanalplan" "$OUT" || fail "the file comment in UTF-8"
exit 0
