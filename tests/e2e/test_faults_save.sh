#!/usr/bin/env bash
# A save that cannot complete (a full file system, or a file size limit where mounting one is
# not allowed) and each way the program may end while its error window shows: Enter, SIGINT,
# SIGTERM, SIGHUP, SIGQUIT, kill -9. Every time the old file is unchanged byte for byte and no
# temporary file lies beside it, while the window shows and after the end. Last, a save name
# DOS cannot hold is refused.
source "$(dirname "$0")/lib.sh"
REAL_BIN=$R40_BIN
DISK=""
MOUNTED=0

unmount() {
  if [ "$MOUNTED" = 1 ]; then
    umount "$DISK" 2>/dev/null || true
    MOUNTED=0
  fi
}
trap 'unmount; cleanup' EXIT

# A 64 K image: its save writes far more than one buffer, so it fails while the file is open.
make_big() {
  printf '#1,RT1,FFFF,FF,2,A,001,1.63,,,,,S\r\n#2,2026-12-01,,Stor prom\r\n' > "$1"
  printf 'S1130000000102030405060708090A0B0C0D0E0F74\r\nS9030000FC\r\n' >> "$1"
}

# A fresh run whose C: is $DISK: "full", a full tmpfs; "limit", a folder with a file size
# limit on r40. KIND tells which was made.
KIND=""
prepare() {
  unmount
  next_run
  DISK="$WORK/disk"
  mkdir "$DISK"
  R40_BIN=$REAL_BIN
  KIND=$1
  if [ "$KIND" = full ] && mount -t tmpfs -o size=256k tmpfs "$DISK" 2>/dev/null; then
    MOUNTED=1
    make_big "$DISK/BIG.R40"
    dd if=/dev/zero of="$DISK/fill" bs=4k 2>/dev/null || true
  else
    KIND=limit
    make_big "$DISK/BIG.R40"
    printf '#!/bin/sh\nulimit -f 16\nexec %q "$@"\n' "$REAL_BIN" > "$WORK/limited"
    chmod +x "$WORK/limited"
    R40_BIN="$WORK/limited"
  fi
  cp "$DISK/BIG.R40" "$WORK/BIG.orig"
  export VELK_C="$DISK"
}

check_disk() {
  cmp -s "$DISK/BIG.R40" "$WORK/BIG.orig" || fail "$1: the old file changed"
  local extra
  extra=$(ls -A "$DISK" | grep -v -x -e BIG.R40 -e fill)
  [ -z "$extra" ] || fail "$1: left beside the file: $extra"
}

r40_pid() {
  local shell
  shell=$(tmux -L "$SOCK" display -p -t t '#{pane_pid}')
  pgrep -P "$shell" | head -1
}

# Starts r40 on BIG.R40 and opens the save dialog of the file menu.
open_save_dialog() {
  start_r40 BIG.R40
  wait_for "Welcome to R40"
  keys Enter
  wait_for "HUVUDMENY"
  keys f
  wait_for "Filmeny"
  keys s
  wait_for "Filnamn: BIG"
}

run_case() {
  local ending=$2 kind
  prepare "$1"
  kind=$KIND
  echo "case: $kind, $ending"
  open_save_dialog
  keys o
  wait_for "Felorsak: Disk write error"
  screen | grep -qF "Filen C:\\BIG.R40 kan inte behandlas" || fail "the window names the file"
  check_disk "$kind, $ending, while the window shows"
  local pid
  pid=$(r40_pid)
  [ -n "$pid" ] || fail "no r40 process"
  case "$ending" in
    Enter)
      keys Enter
      wait_gone "FELMEDDELANDE"
      wait_for "HUVUDMENY"
      check_disk "$kind, after the window"
      keys M-x
      sleep 0.3
      screen | grep -qF "SÄKER" && keys j
      expect_exit 0
      ;;
    KILL)
      kill -KILL "$pid"
      expect_exit 137
      ;;
    *)
      kill -"$ending" "$pid"
      expect_exit $((128 + $(kill -l "$ending")))
      [ "$(tmux -L "$SOCK" display -p -t t '#{alternate_on}')" = 0 ] || fail "$ending: terminal not restored"
      ;;
  esac
  check_disk "$kind, $ending, after the end"
}

for c in "full Enter" "full INT" "full TERM" "full HUP" "full KILL" "limit Enter" "limit QUIT"; do
  run_case $c
done

# A name the name entry lets through but DOS cannot hold is refused, and nothing is created.
unmount
next_run
unset VELK_C
R40_BIN=$REAL_BIN
make_big "$WORK/BIG.R40"
open_save_dialog
keys f
wait_for "Skriv in en text, max 8 tecken"
type_text 'a*b'
keys Enter
wait_for "Filnamn: A*B"
keys o
wait_for "Skriv in valfri filkommentar"
keys Enter
wait_for "Felorsak: Not a valid DOS file name"
screen | grep -qF "Filen C:\\A*B.R40 kan inte behandlas" || fail "the window names the file"
keys Enter
wait_gone "FELMEDDELANDE"
keys M-x
sleep 0.3
screen | grep -qF "SÄKER" && keys j
expect_exit 0
[ "$(ls -A "$WORK" | grep -v -x -e BIG.R40 -e run.sh -e exit-code -e .setup)" = "" ] || fail "created: $(ls -A "$WORK")"
exit 0
