#!/usr/bin/env bash
# What a batch run must never do to its files and the terminal: write OUT over its own input
# (by any name), die of a file size limit or a closed standard output, leave a temporary behind,
# let a name's control bytes reach the terminal, or call a pipe or a device missing.
source "$(dirname "$0")/lib.sh"

# Temporaries are named .NAME.EXT.xxxxxx beside their file.
no_temps() { ! ls -A | grep -qE '^\.[^.]+\.[^.]+\.' || fail "$1 left a temporary: $(ls -A)"; }

# OUT is the input by name, by case, through a link, a hard link, a DOS path, another drive
# letter on the same folder: refused, the file byte for byte as it was, nothing beside it.
mkdir sub
cp BASE7.R40 sub/
cp BASE7.R40 keep.dat
ln -s BASE7.R40 LINK.R40
ln BASE7.R40 HARD.R40
export VELK_D="$WORK/sub" VELK_E="$WORK/sub/" VELK_F="$WORK"
while read -r option in out; do
  run "$option" "$in" "$out"
  expect_rc 1
  expect_err "r40: $out: is the same file as $in, nothing written"
  cmp -s BASE7.R40 keep.dat || fail "$option $in $out changed the file"
  cmp -s sub/BASE7.R40 keep.dat || fail "$option $in $out changed sub/BASE7.R40"
done <<'CASES'
--export-srec BASE7.R40 BASE7.R40
--export-bin BASE7.R40 base7.r40
--import-bin BASE7.R40 ./BASE7.R40
--export-srec LINK.R40 BASE7.R40
--export-srec BASE7.R40 LINK.R40
--import-bin HARD.R40 BASE7.R40
--export-srec BASE7.R40 F:\BASE7.R40
--export-bin D:\BASE7.R40 E:\base7.r40
--export-srec sub/BASE7.R40 D:BASE7.R40
CASES
no_temps "a refusal"
# Another file of the same name elsewhere is no such case.
run --export-srec sub/BASE7.R40 BASE7.MOT
expect_rc 0
unset VELK_D VELK_E VELK_F

# A file size limit fails the write with the file error instead of killing the run.
cp keep.dat OLD.MOT
( ulimit -f 4; run --export-srec BASE7.R40 OLD.MOT; echo "$RC" > rc.txt )
RC=$(cat rc.txt)
expect_rc 1
expect_err "r40: OLD.MOT: Disk write error (disk full)"
cmp -s OLD.MOT keep.dat || fail "the size limit left the old OUT changed"
no_temps "the size limit"

# A reader that leaves early: the run ends quietly with what it found so far.
"$R40" --plan PLAN35.R40 PLAN35.R40 < /dev/null 2> "$ERR" | head -1 > /dev/null
RC=${PIPESTATUS[0]}
expect_rc 0
expect_err ""
"$R40" --check BADSUM.R40 BASE7.R40 < /dev/null 2> "$ERR" | head -c 0
RC=${PIPESTATUS[0]}
expect_rc 1
expect_err ""
# A full device is still a write error, and so is a closed standard output, for every option.
for args in "--info BASE7.R40" --help --version; do
  if [ -w /dev/full ]; then
    # shellcheck disable=SC2086
    "$R40" $args < /dev/null > /dev/full 2> "$ERR"
    RC=$?
    expect_rc 1
    expect_err "r40: standard output: write error"
  fi
  # shellcheck disable=SC2086
  "$R40" $args < /dev/null >&- 2> "$ERR"
  RC=$?
  expect_rc 1
  expect_err "r40: standard output: write error"
done
# With standard output (or input, or error) closed, the file a run opens must not take its place.
run --export-srec BASE7.R40 OPEN.MOT
for closed in ">&-" "<&-" "2>&-"; do
  rm -f CLOSED.MOT
  eval "\"\$R40\" --export-srec BASE7.R40 CLOSED.MOT $closed"
  RC=$?
  expect_rc 0
  cmp -s CLOSED.MOT OPEN.MOT || fail "an export with $closed wrote another file"
done

# Signals during exports: each run ends with the new file in place or the old one untouched,
# never a partial file or a temporary (tests/program/batch_test.cpp tells a handled signal from
# a kill, and uses named temporaries).
run --export-srec BASE7.R40 FULL.MOT
for sig in TERM HUP INT; do
  for delay in 0 0.002 0.005 0.01 0.02 0.05; do
    cp keep.dat SIG.MOT
    "$R40" --export-srec BASE7.R40 SIG.MOT < /dev/null > /dev/null 2>&1 &
    pid=$!
    # The delay counts from the exec, so the signal meets r40 and not the shell that starts it.
    until [ /proc/"$pid"/exe -ef "$R40" ] || [ ! -e /proc/"$pid"/exe ]; do :; done
    sleep "$delay"
    kill -"$sig" "$pid" 2> /dev/null
    wait "$pid" 2> /dev/null
    rc=$?
    [ "$rc" = 0 ] || [ "$rc" = $((128 + $(kill -l "$sig"))) ] || fail "SIG$sig after ${delay}s: exit code $rc"
    cmp -s SIG.MOT keep.dat || cmp -s SIG.MOT FULL.MOT || fail "SIG$sig after ${delay}s: a partial OUT"
  done
done
no_temps "a signal"

# A complete temporary that kill -9 left between its link and its rename, however old, goes at
# the next save of that file; one whose writer still runs (holding its lock) stays, and so do
# names of another pattern.
cp keep.dat LEFT.MOT
for name in .LEFT.MOT.abc123 .LEFT.MOT.Q9z0XY .LEFT.MOT.held12 .LEFT.MOT.abc12 .LEFT.MOT.ab_123 .left.mot.abc123; do
  cp FULL.MOT "$name"
done
touch -d '2001-01-01' .LEFT.MOT.abc123
# -o: only flock itself holds the lock, not its sleep.
flock -o .LEFT.MOT.held12 sleep 30 &
holder=$!
until [ -n "$(find /proc/$holder/fd -lname "$WORK/.LEFT.MOT.held12" 2>/dev/null)" ]; do sleep 0.01; done
run --export-srec BASE7.R40 LEFT.MOT
expect_rc 0
cmp -s LEFT.MOT FULL.MOT || fail "the save after leftovers"
for name in .LEFT.MOT.abc123 .LEFT.MOT.Q9z0XY; do [ -e "$name" ] && fail "$name was left"; done
for name in .LEFT.MOT.held12 .LEFT.MOT.abc12 .LEFT.MOT.ab_123 .left.mot.abc123; do
  [ -e "$name" ] || fail "$name was removed"
done
pkill -P "$holder" sleep
wait "$holder" 2> /dev/null
run --export-srec BASE7.R40 LEFT.MOT
[ -e .LEFT.MOT.held12 ] && fail "a leftover whose writer has ended stays"
rm -f .LEFT.MOT.abc12 .LEFT.MOT.ab_123 .left.mot.abc123

# Control bytes of a name show as signs on standard error, as on standard output.
run --info $'EVIL\e]0;titel\a.R40'
expect_rc 2
grep -q $'[\x01-\x08\x0b-\x1f]' "$ERR" && fail "a control byte of a name reached standard error"
grep -qF 'EVIL←]0;titel•.R40' "$ERR" || fail "the name's control bytes as code page 437 signs"
run --frobnicate$'\e[2J'
expect_rc 2
expect_err "r40: unknown option --frobnicate←[2J (r40 --help lists them)"

# --help and --version take nothing more.
for option in --help -h --version; do
  run "$option" extra
  expect_rc 2
  expect_err "r40: usage: r40 $option"
  expect_no_out
done
run --version
expect_rc 0
[ -s "$OUT" ] || fail "no version"

# A pipe or a device is not a PROM file, and is not missing either.
mkfifo PIPE.R40
run --info PIPE.R40 /dev/null BASE7.R40
expect_rc 1
[ "$(cat "$ERR")" = "r40: PIPE.R40: Not a regular file
r40: /dev/null: Not a regular file" ] || fail "a pipe and a device as input: $(cat "$ERR")"
run --import-bin /dev/zero NEW.R40
expect_rc 1
expect_err "r40: /dev/zero: Not a regular file"
[ -e NEW.R40 ] && fail "an import of a device"
exit 0
