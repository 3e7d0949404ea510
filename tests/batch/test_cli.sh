#!/usr/bin/env bash
# The command line of a batch run: --help lists every option, wrong use is exit code 2, and no
# terminal is needed (no TERM, standard input and output not terminals).
source "$(dirname "$0")/lib.sh"

run --help
expect_rc 0
for option in --plan --info --check --diff --export-srec --export-bin --import-bin --help --version; do
  grep -qF -- "r40 $option" "$OUT" || fail "--help does not list $option"
done
# As a terminal shows it: no line wider than 80 columns, each option's text apart from its
# operands (two blanks, or a line of its own), every size of the table named.
long=$(awk 'length($0) > 80' "$OUT")
[ -z "$long" ] || fail "--help lines over 80 columns: $long"
runs=$(awk '/^  r40 --/ { if (held != "") print held; held = (substr($0, 29, 2) == "  " || length($0) <= 28) ? "" : $0; next }
            { if (held != "" && substr($0, 1, 30) != sprintf("%30s", "")) print held; held = "" }
            END { if (held != "") print held }' "$OUT")
[ -z "$runs" ] || fail "--help runs an option into its text: $runs"
for size in 00FF 01FF 03FF 07FF 0FFF 1FFF 3FFF 7FFF FFFF 00FF:4 01FF:4 03FF:4 07FF:4; do
  grep -qE -- "(^| )$size[,; .)]" "$OUT" || fail "--help does not name the size $size"
done

while read -r args; do
  # shellcheck disable=SC2086
  run $args
  expect_rc 2
  [ -s "$ERR" ] || fail "no message for: $args"
  expect_no_out
done <<'CASES'
--frobnicate BASE7.R40
--plan
--diff BASE7.R40
--export-bin BASE7.R40
--import-bin A.BIN B.R40 C.R40
CASES

TERM= run --info BASE7.R40
expect_rc 0
env -u TERM "$R40" --check BASE7.R40 < /dev/null > /dev/null 2>&1 || fail "--check without TERM"

# A configuration that traces to a printer: a batch run takes its settings but opens no device,
# and the history log stays untouched by the exports.
printf 'O:01  Egen signatur:         TEKNIKER\r\nT:01  Trace destination:     LPT1\r\n' > "$VELK/R40.CFG"
VELK_LPT1="$WORK/printer.out" run --export-srec BASE7.R40 BASE7.MOT
expect_rc 0
[ -e "$WORK/printer.out" ] && fail "the trace device was opened"
[ -e "$VELK/HISTORY.LOG" ] && fail "a history log line was written"
exit 0
