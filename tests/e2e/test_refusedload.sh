#!/usr/bin/env bash
# A start file that the loader refuses (empty, binary, a bad header over real data) changes
# nothing: the top line and the save dialog still name NONAME, and a save after it writes
# NONAME.R40 and leaves the refused file exactly as it was.
source "$(dirname "$0")/lib.sh"

refused_then_save() {
  local name=$1 cause=$2
  cp "$WORK/$name.orig" "$WORK/$name.R40"
  start_r40 "$name.R40"
  wait_for "$cause"
  screen | grep -qF "Wrong file format" || fail "$name: first warning line"
  keys Enter
  wait_for "Welcome to R40"
  keys Enter
  wait_for "HUVUDMENY"
  screen | head -1 | grep -qF "C:NONAME.R40;1 ║" || fail "$name: the refused file became the current file"
  keys f
  wait_for "Filmeny"
  keys s
  wait_for "Tillägg: R40"
  screen | grep -qF "Filnamn: NONAME" || fail "$name: the save proposes the refused file's name"
  keys Enter
  wait_for "Skriv in valfri filkommentar"
  keys Enter
  wait_gone "Sparar fil"
  wait_for "HUVUDMENY"
  screen | head -1 | grep -qF "C:NONAME.R40;1 ║" || fail "$name: top line after the save"
  keys a
  expect_exit 0
  cmp "$WORK/$name.orig" "$WORK/$name.R40" || fail "$name: the refused file was changed"
  grep -qF "S9030000FC" "$WORK/NONAME.R40" || fail "$name: the save went elsewhere"
}

: > "$WORK/EMPTY.orig"
refused_then_save EMPTY "Contains no PROM data"

next_run
head -c 3000 /dev/urandom | tr -d '\nS:;/#' > "$WORK/BINARY.orig"
refused_then_save BINARY "Contains no PROM data"

next_run
printf '%s\r\n' '#1,RT1,1FFF,FF,3,A,004,1.63,,,,,S' '#2,2026-01-02,SIG,Kund' 'S1130000000102030405060708090A0B0C0D0E0F64' \
  'S9030000FC' > "$WORK/BADHEAD.orig"
refused_then_save BADHEAD "Bad header line"
exit 0
