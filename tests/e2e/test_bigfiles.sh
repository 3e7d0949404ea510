#!/usr/bin/env bash
# Files far larger than any PROM: during a 200 MB load the progress window is on the terminal and
# Esc stops it with the image untouched; a 200 MB line without a line end is skipped without
# taking 200 MB of memory.
source "$(dirname "$0")/lib.sh"

# Peak resident memory of the r40 in the pane, in kB.
peak_kb() {
  local shell pid
  shell=$(tmux -L "$SOCK" display -p -t t '#{pane_pid}')
  pid=$(pgrep -P "$shell" -x r40 | head -1)
  [ -n "$pid" ] || fail "r40 not found"
  awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status"
}

# 64 K of records, repeated to 200 MB after a header.
awk 'BEGIN { for (a = 0; a < 65536; a += 32) { printf "S123%04X", a; for (i = 0; i < 32; i++) printf "%02X", (a / 32 + i) % 256; printf "00\r\n" } }' \
  > "$WORK/chunk"
{
  printf '#1,RT1,FFFF,FF,2,A,001,1.63,,,,,S\r\n'
  for _ in $(seq 1 1300); do cat "$WORK/chunk"; done
} > "$WORK/BIG.R40"
rm "$WORK/chunk"
start_r40 BIG.R40
wait_for "Läser fil - var god vänta..."
wait_for "█"
keys Escape
wait_for "You pressed [Esc] key"
keys Enter
wait_for "Welcome to R40"
keys Enter
wait_for "HUVUDMENY"
screen | head -1 | grep -qF "C:NONAME.R40;1 ║" || fail "the cancelled load changed the current file"
keys a
expect_exit 0

next_run
{ head -c 200000000 /dev/zero | tr '\0' 'S'; printf '\nS1040010AA41\n'; } > "$WORK/LONG.R40"
start_r40 LONG.R40
wait_for "1 unreadable record skipped"
[ "$(peak_kb)" -lt 150000 ] || fail "the long line took $(peak_kb) kB"
keys Enter
wait_for "Welcome to R40"
keys Enter
wait_for "HUVUDMENY"
screen | head -1 | grep -qF "C:LONG.R40;1 ║" || fail "the record after the long line loads the file"
keys a
expect_exit 0
exit 0
