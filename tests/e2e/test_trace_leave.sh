#!/usr/bin/env bash
# Leaving with the trace on a printer command that neither reads nor ends: the close waits with
# the print engine's window and its Esc, Esc ends the wait at once and the command's group with
# it; a command that ends by itself closes without the window.
source "$(dirname "$0")/lib.sh"

# The trace to LPT1 from the configuration, one traced write in the hex editor, Alt-X, "Ja!".
leave_after_a_traced_write() {
  printf 'O:01  Egen signatur:         TEKNIKER\r\nT:01  Trace destination:     LPT1\r\n' > "$SETUP/R40.CFG"
  start_r40
  wait_for "Welcome to R40"
  keys Enter
  wait_for "HUVUDMENY"
  keys h
  wait_for "│Adress│"
  type_text a5
  wait_for "0001:  ■ Hex = FF"
  keys Escape
  wait_for "HUVUDMENY"
  keys M-x
  wait_for "Är du SÄKER?"
  keys j
}

# exec: the shell becomes the sleep, whose time (4242.PID seconds) names this run alone.
tag="4242.$$"
export VELK_LPT1="|exec sleep $tag"
leave_after_a_traced_write
wait_for "Vänta  --  utskrift pågår..."
wait_for "Destination"
screen | grep -qF "LPT1" || fail "the window does not name the destination"
pgrep -f "sleep $tag" >/dev/null || fail "the printer command is not running"
start=$(date +%s%N)
keys Escape
expect_exit 0
ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$ms" -lt 2000 ] || fail "Esc took $ms ms to end the program"
for _ in $(seq 20); do pgrep -f "sleep $tag" >/dev/null || break; sleep 0.1; done
! pgrep -f "sleep $tag" >/dev/null || fail "the printer command still runs"

# A command that reads its input and ends: no window, no wait.
next_run
export VELK_LPT1="|cat > '$WORK/lpt1.txt'"
leave_after_a_traced_write
expect_exit 0
grep -qF "A=0000,D=A5;" "$WORK/lpt1.txt" || fail "the traced line did not reach the command"
exit 0
