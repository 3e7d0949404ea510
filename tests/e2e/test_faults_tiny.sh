#!/usr/bin/env bash
# A PROM file whose header makes the image a single cell: choosing a radio type says the PROM is
# too small for the channel layout instead of stopping with an internal error report.
source "$(dirname "$0")/lib.sh"
printf '#1,RT1,0000,FF,2,A,001,1.63,,,,,S\r\nS1040000AA51\r\nS9030000FC\r\n' > "$WORK/TINY.R40"

start_r40 TINY.R40
wait_for "Welcome to R40"
keys Enter
wait_for "HUVUDMENY"
keys k
wait_for "Radiotyp"
keys r
wait_for "PROM too small for the channel layout"
screen | grep -qF "The radio type cell 07FF lies beyond the last address 0000" || fail "the second line"
screen | grep -qF "ERROR MESSAGE" && fail "the internal error report"
keys Enter
wait_gone "PROM too small"
screen | grep -qF "Radiotyp" || fail "back in the menu"
keys Escape
wait_for "HUVUDMENY"
keys M-x
sleep 0.3
screen | grep -qF "SÄKER" && keys j
expect_exit 0
cmp -s "$WORK/TINY.R40" <(printf '#1,RT1,0000,FF,2,A,001,1.63,,,,,S\r\nS1040000AA51\r\nS9030000FC\r\n') || fail "the file changed"
exit 0
