#!/usr/bin/env bash
# Programmer stand-ins that draw their progress as minipro does (CR and ESC [ K): one that then
# hangs, which Down, Enter and Esc end within 2 s with nothing left running and no key replayed;
# one whose output ends in "... OK", which the result window shows whole.
source "$(dirname "$0")/lib.sh"
HERE="$(cd "$(dirname "$0")" && pwd)"
export PATH="$HERE/../chip/fixtures:$PATH" TMPDIR="$WORK/tmp" FAKEPROG_CHIP="$WORK/chip.bin"
mkdir "$TMPDIR"

# -w FILE: progress, then (with HANG set) no end; else the file becomes the chip.
cat > "$WORK/progprog" <<'EOF'
#!/bin/sh
echo "Found TL866II+ 04.2.132 (0x284)"
for p in 0 10 20 30 40 50; do printf '\r\033[KWriting Code... %2d%%' $p; done
if [ -n "$HANG" ]; then
  echo $$ > "$HANG"
  exec sleep 300
fi
printf '\r\033[KWriting Code...  OK\n'
cp "$2" "$FAKEPROG_CHIP"
EOF
chmod +x "$WORK/progprog"
export VELK_PROG_WRITE="$WORK/progprog -w {file}" VELK_PROG_READ='fakeprog.sh -p {device} -r {file}'

open_programmer_menu() {
  start_r40
  wait_for "Welcome to R40"
  keys Enter
  wait_for "HUVUDMENY"
  keys i
  wait_for "Inställningar"
  keys p
  wait_for "Verifiera PROM"
}

# The hanging one: Down and Enter typed during the wait, then Esc.
export HANG="$WORK/hang.pid"
open_programmer_menu
keys p
wait_for "Programmerar kretsen ..."
for _ in $(seq 100); do [ -s "$HANG" ] && break; sleep 0.05; done
[ -s "$HANG" ] || fail "the stand-in did not start"
pid=$(cat "$HANG")
keys Down Enter
start=$(date +%s%N)
keys Escape
wait_for "Programmerar kretsen: avbrutet med Esc; kommandot avslutat."
ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$ms" -lt 2000 ] || fail "Esc took $ms ms to end the command"
screen | grep -qF "Kretsen kan vara delvis programmerad." || fail "no word that the chip may be partly programmed"
for _ in $(seq 40); do [ -e "/proc/$pid" ] || break; sleep 0.05; done
[ ! -e "/proc/$pid" ] || fail "the stand-in still runs"
# Down and Enter were dropped: the result window stays until a key typed now.
sleep 0.5
screen | grep -qF "avbrutet med Esc" || fail "a key typed during the wait closed the result window"
screen | grep -qF "Writing Code... 50%" || fail "the progress is not shown as it stood"
! screen | grep -qF "←[K" || fail "an escape sequence is shown"
keys Enter
wait_gone "avbrutet med Esc"
wait_for "Verifiera PROM"
[ -z "$(ls -A "$TMPDIR")" ] || fail "temporary files left"
keys Escape
wait_gone "Verifiera PROM"
keys Escape
wait_for "HUVUDMENY"
keys a
expect_exit 0

# The one that ends: its last line stands whole.
unset TMPDIR
next_run
export TMPDIR="$WORK/tmp" FAKEPROG_CHIP="$WORK/chip.bin"
mkdir "$TMPDIR"
# -w FILE writes the chip, -r FILE reads it, each with its progress.
cat > "$WORK/progprog" <<'EOF'
#!/bin/sh
what=Writing; [ "$1" = -r ] && what=Reading
for p in 0 25 50 75; do printf '\r\033[K%s Code... %2d%%' $what $p; done
printf '\r\033[K%s Code...  OK\n' $what
if [ "$1" = -w ]; then cp "$2" "$FAKEPROG_CHIP"; else cp "$FAKEPROG_CHIP" "$2"; fi
EOF
chmod +x "$WORK/progprog"
export VELK_PROG_WRITE="$WORK/progprog -w {file}" VELK_PROG_READ="$WORK/progprog -r {file}"
unset HANG
open_programmer_menu
keys p
wait_for "Kretsen är programmerad och verifierad."
screen | grep -qE "│ Reading Code\.\.\.  OK +│" || fail "the final line of the output is not shown whole"
! screen | grep -qF "75%" || fail "overwritten progress is shown"
keys Enter
wait_gone "Kretsen är programmerad"
keys Escape
wait_gone "Verifiera PROM"
keys Escape
wait_for "HUVUDMENY"
keys a
expect_exit 0
exit 0
