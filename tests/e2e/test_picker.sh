#!/usr/bin/env bash
# The file picker: a folder of few files opens with their comments, Enter there or in the grid
# loads a file, the parent entry walks back, the comment search finds a file by its comment, and
# a file is deleted after the confirmation.
source "$(dirname "$0")/lib.sh"

prom_file() {  # path comment
  printf '#1,RT1,1FFF,FF,2,A,001,1.63,,,,,S\r\n#2,2026-01-02,Kalle,%s\r\nS107000001020304EE\r\nS9030000FC\r\n' \
    "$2" > "$1"
}
mkdir "$WORK/ARKIV"
prom_file "$WORK/ARKIV/LUND.R40" "Kund i Lund"
prom_file "$WORK/ARKIV/YSTAD.R40" "Kund i Ystad"
prom_file "$WORK/ARKIV/GAMMAL.R40" "Gammal plan"
for i in $(seq 1001 1020); do prom_file "$WORK/F$i.R40" "Plan $i"; done

start_r40
wait_for "Welcome to R40"
keys Enter
wait_for "HUVUDMENY"

# Hämta: the grid of C:\ with the folder first; Enter walks into it.
keys f
wait_for "Filmeny"
keys h
wait_for "↓ ARKIV"
screen | grep -qF " F1001   .R40" || fail "files of the root with their sizes"
keys Enter
# Three files: their comments at once; the list starts on the last one (YSTAD).
wait_for "YSTAD.R40    Kund i Ystad"
screen | grep -qF "GAMMAL.R40   Gammal plan" || fail "comment list"
keys Up Enter
wait_for "HUVUDMENY"
screen | head -1 | grep -qF "C:LUND.R40;1 ║ Kund i Lund" || fail "LUND.R40 loaded from the comment list"

# The comment search in the folder now in use.
keys f
wait_for "Filmeny"
keys t
wait_for "Text att söka efter"
type_text "YSTAD"
keys Enter
wait_for "YSTAD.R40    Kund i Ystad"
screen | sed -n '2,24p' | grep -qF "Kund i Lund" && fail "the search lists only the matching file"
keys Enter
wait_for "HUVUDMENY"
screen | head -1 | grep -qF "C:YSTAD.R40;1 ║ Kund i Ystad" || fail "YSTAD.R40 loaded by the search"

# Delete GAMMAL.R40: Esc leaves the comment list for the grid, where the bar starts on the
# current file (YSTAD); Up is GAMMAL... sorted: GAMMAL, LUND, YSTAD.
keys f
wait_for "Filmeny"
keys h
wait_for "GAMMAL.R40   Gammal plan"
keys Escape
wait_for "↑ .."
keys Up Up DC
wait_for "RADERA fil GAMMAL.R40"
keys j
wait_gone "RADERA fil"
[ -e "$WORK/ARKIV/GAMMAL.R40" ] && fail "GAMMAL.R40 still there"
screen | grep -qF "GAMMAL" && fail "the list still shows GAMMAL.R40"
# Up to the parent entry, back to C:\, then F1001 (after the folder) with Enter.
keys Up Enter
wait_for "↓ ARKIV"
keys Down Enter
wait_for "HUVUDMENY"
screen | head -1 | grep -qF "C:F1001.R40;1 ║ Plan 1001" || fail "F1001.R40 loaded from the grid"

keys a
expect_exit 0
exit 0
