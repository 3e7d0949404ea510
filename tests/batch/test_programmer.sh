#!/usr/bin/env bash
# --program, --verify and --read-chip with the simulated device programmer: exit codes, the
# differences on standard error, the faults, and nothing left behind (temporary files, the
# programmer's processes, a history log line).
source "$(dirname "$0")/lib.sh"
export PATH="$HERE/../chip/fixtures:$PATH" TMPDIR="$WORK/tmp" FAKEPROG_CHIP="$WORK/chip.bin" FAKEPROG_LOG="$WORK/log"
mkdir "$TMPDIR"
write='fakeprog.sh -p {device} -w {file}'
read='fakeprog.sh -p {device} -r {file}'
nothing_left() {
  [ -z "$(ls -A "$TMPDIR")" ] || fail "temporary files left: $(ls -A "$TMPDIR")"
  [ ! -e "$VELK/HISTORY.LOG" ] || fail "a batch run wrote the history log"
  if [ -f "$WORK/log.pids" ]; then
    for pid in $(cat "$WORK/log.pids"); do
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
      ! kill -0 "$pid" 2>/dev/null || [ "$(awk '{print $3}' /proc/$pid/stat 2>/dev/null)" = Z ] ||
        fail "process $pid of the programmer still runs"
    done
    rm -f "$WORK/log.pids"
  fi
}

# Without the commands: usage errors, before anything is read.
run --verify BASE7.R40; expect_rc 2; expect_err "r40: --verify needs VELK_PROG_READ"
run --program BASE7.R40; expect_rc 2; expect_err "r40: --program needs VELK_PROG_WRITE"
run --read-chip OUT.R40; expect_rc 2

# Written without a read command: done, but said to be unverified.
export VELK_PROG_WRITE=$write
run --program BASE7.R40; expect_rc 0
grep -q "not verified" "$ERR" || fail "no 'not verified'"
[ "$(wc -c < chip.bin)" = 8192 ] || fail "the chip does not hold 8 KB"
nothing_left

export VELK_PROG_READ=$read
run --program BASE7.R40; expect_rc 0; expect_err ""
run --verify BASE7.R40; expect_rc 0; expect_err ""
# One cell changed in the chip: one difference, its address with both values.
printf '\x42' | dd of=chip.bin bs=1 seek=$((0x0100)) conv=notrunc 2>/dev/null
run --verify BASE7.R40; expect_rc 1
grep -q "^r40: 1 cell differs$" "$ERR" || fail "no count of differences"
grep -q "^r40: 0100: expected [0-9A-F][0-9A-F], read 42$" "$ERR" || fail "no address of the difference"
nothing_left

# The chip read into a new PROM file.
run --read-chip OUT.R40; expect_rc 0
run --info OUT.R40; expect_rc 0
grep -q "1FFF" "$OUT" || fail "OUT.R40 is not an 8 KB PROM"
nothing_left

# The chip kept cell for cell: no identification block or checksum compensation written over
# what was read, the header and change note as any new file has them.
cp chip.bin chip.keep
head -c 8192 /dev/urandom > chip.bin
run --read-chip ARCHIVE.R40; expect_rc 0
run --export-bin ARCHIVE.R40 ARCHIVE.BIN; expect_rc 0
cmp chip.bin ARCHIVE.BIN || fail "the archive's cells are not the chip's"
head -1 ARCHIVE.R40 | grep -q "^#1," || fail "the archive has no header"
sed -n 2p ARCHIVE.R40 | grep -q "^#2,2026-12-23,TEKNIKER" || fail "the archive has no change note"
nothing_left
# SIZE as --import-bin takes it: a 4-bit chip of 256 cells, one byte each, its low digit kept.
head -c 256 /dev/urandom > chip.bin
run --read-chip NIBBLES.R40 00ff:4; expect_rc 0
run --export-srec NIBBLES.R40 NIBBLES.MOT; expect_rc 0
want=$(od -An -v -tx1 chip.bin | tr -s ' \n' '\n\n' | sed '/^$/d' | cut -c2 | tr -d '\n' | tr a-f A-F)
got=$(tr -d '\r' < NIBBLES.MOT | sed -n 's/^S1..\(....\)\(.*\)..$/\2/p' | tr -d '\n' | sed 's/.\(.\)/\1/g')
[ "$got" = "$want" ] || fail "the 4-bit archive's cells are not the chip's low digits"
# A read of another length than the size asked for keeps nothing.
head -c 8192 /dev/urandom > chip.bin
run --read-chip WRONG.R40 00FF:4; expect_rc 1
grep -q "^r40: read 2000h bytes, the size given has 0100h cells$" "$ERR" || fail "no word of the wrong length"
[ ! -e WRONG.R40 ] || fail "a read of the wrong length was saved"
run --read-chip WRONG.R40 1234; expect_rc 2
grep -q "no PROM size 1234" "$ERR" || fail "a size not in the table is not refused"
cp chip.keep chip.bin
nothing_left

# The faults: each a failure with its reason, nothing left.
check_fault() {  # FAULT OPTION EXPECTED-TEXT [VAR=VALUE]
  local fault=$1 option=$2 text=$3
  shift 3
  env FAKEPROG_FAULT="$fault" "$@" "$R40" $option BASE7.R40 < /dev/null 2> "$ERR" > "$OUT"
  RC=$?
  expect_rc 1
  grep -q -- "$text" "$ERR" || fail "$fault: no '$text'"
  nothing_left
}
check_fault "" --program "ended with status 1" VELK_PROG_DEVICE="27C999"
grep -q "Unknown device" "$ERR" || fail "the programmer's output is not shown"
check_fault write-fail --program "write failed: fakeprog.sh ended with status 3"
check_fault stuck --program "^r40: written (status 0), read back: 2 cells differ$"
! grep -q "status 0$" "$ERR" || fail "the read's status is told as well as the write's"
check_fault hang --program "^r40: write: no end after 1 s, command ended$" VELK_PROG_TIMEOUT=1
grep -q "^r40: the chip may be partly programmed$" "$ERR" || fail "a write ended by the time-out is not said to be partial"
check_fault hang --verify "^r40: read: no end after 2 s, command ended$" VELK_PROG_TIMEOUT=2
! grep -q "partly programmed" "$ERR" || fail "a read ended by the time-out is said to have programmed"
check_fault flood --verify "output without end"
check_fault short --verify "read 1F9Ch bytes, the image has 2000h cells"
check_fault "" --program "^r40: write: no-such-programmer: not found$" VELK_PROG_WRITE="no-such-programmer {file}"
# A program that is there but cannot run, each with its reason.
printf 'echo hi\n' > "$WORK/noline.sh"
printf '#!/no/such/shell\necho hi\n' > "$WORK/badline.sh"
chmod +x "$WORK/noline.sh" "$WORK/badline.sh"
printf 'x' > "$WORK/notexec"
check_fault "" --program "^r40: write: $WORK/notexec: not executable$" VELK_PROG_WRITE="$WORK/notexec {file}"
check_fault "" --program "^r40: write: $WORK/noline.sh: no interpreter line (#!)$" VELK_PROG_WRITE="$WORK/noline.sh {file}"
check_fault "" --program "^r40: write: $WORK/badline.sh: the interpreter its #! line names is not found$" \
  VELK_PROG_WRITE="$WORK/badline.sh {file}"
check_fault "" --program "VELK_PROG_BLANK: unclosed ' quote" VELK_PROG_BLANK="fakeprog.sh 'x"

# A stop by a signal while the programmer hangs ends its whole group and removes the file.
FAKEPROG_FAULT=hang "$R40" --program BASE7.R40 < /dev/null 2> "$ERR" > "$OUT" &
pid=$!
for _ in $(seq 100); do [ -s "$WORK/log.pids" ] && break; sleep 0.05; done
[ -s "$WORK/log.pids" ] || fail "the programmer did not start"
kill -TERM $pid
wait $pid
RC=$?
expect_rc 143
nothing_left

# kill -9 of r40 while a programmer script runs sleep, with helpers that try to stay: in a
# session of their own, deaf to SIGTERM, plain children. All end within 2 s, and nothing is in
# the temporary folder after the next run.
alive() {  # PID: running, neither a zombie nor being reaped
  local state
  state=$(sed 's/.*) \(.\).*/\1/' /proc/$1/stat 2>/dev/null) && [ "$state" != Z ] && [ "$state" != X ]
}
FAKEPROG_FAULT=escape "$R40" --program BASE7.R40 < /dev/null 2> "$ERR" > "$OUT" &
pid=$!
for _ in $(seq 100); do [ -s "$WORK/log.pids" ] && break; sleep 0.05; done
[ -s "$WORK/log.pids" ] || fail "the programmer did not start"
pids=$(cat "$WORK/log.pids")
kill -KILL $pid
wait $pid 2>/dev/null
killed=$(date +%s%N)
for p in $pids; do
  while alive "$p" && [ $(( $(date +%s%N) - killed )) -lt 2000000000 ]; do sleep 0.05; done
  ! alive "$p" || fail "process $p of the programmer still runs 2 s after kill -9 of r40"
done
for _ in $(seq 40); do [ -z "$(ls -A "$TMPDIR")" ] && break; sleep 0.05; done
[ -z "$(ls -A "$TMPDIR")" ] || fail "the temporary folder stayed after kill -9 of r40: $(ls -A "$TMPDIR")"
rm -f "$WORK/log.pids"
run --program BASE7.R40; expect_rc 0
nothing_left

# A folder of a run that could not remove it (its lock is free) goes at the next run, with what
# it holds; one that a running process holds stays.
mkdir -p "$TMPDIR/r40-Stale1/sub/deeper" "$TMPDIR/r40-Held12"
touch "$TMPDIR/r40-Stale1/image.bin" "$TMPDIR/r40-Stale1/sub/deeper/x"
chmod 0 "$TMPDIR/r40-Stale1/sub/deeper"
exec 9< "$TMPDIR/r40-Held12"
flock -n 9 || fail "the test cannot lock a folder"
run --info BASE7.R40; expect_rc 0
[ ! -e "$TMPDIR/r40-Stale1" ] || fail "a leftover temporary folder stayed"
[ -d "$TMPDIR/r40-Held12" ] || fail "a folder held by a running process was removed"
exec 9<&-
run --info BASE7.R40; expect_rc 0
[ ! -e "$TMPDIR/r40-Held12" ] || fail "a folder no longer held stayed"
exit 0
