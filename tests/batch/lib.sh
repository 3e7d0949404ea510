# Helpers for the batch tests: the real binary in a scratch folder, standard input from
# /dev/null and standard output into a pipe, so no terminal is anywhere near.
# Usage: source lib.sh; run ARGS...; expect_rc N; expect_out NAME
set -u
R40=${1:?usage: $0 path/to/r40}
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$(mktemp -d)
# Only this shell removes it: a background child that a signal meets before its exec runs
# this trap too, and would take the scratch folder away under the test.
trap '[ "$BASHPID" = "$$" ] && rm -rf "$WORK"' EXIT

# A signed setup folder, a fixed date and nothing of the caller's drives or devices.
mkdir "$WORK/.setup"
printf 'O:01  Egen signatur:         TEKNIKER\r\n' > "$WORK/.setup/R40.CFG"
for v in $(env | sed -n 's/^\(VELK_[A-Z0-9]*\)=.*/\1/p'); do unset "$v"; done
export VELK="$WORK/.setup" SOURCE_DATE_EPOCH=1798000000 LANG=C.UTF-8

# The fixtures:
#   BASE7.R40    a good file: identification block, checksum 5A5A, 35 channels in band, and a
#                "#5" line holding an escape sequence
#   BASE7_2.R40  its next revision: channels 2 and 5 changed, a change note added
#   BADSUM.R40   BASE7.R40 with one more cell (1000 = FE), so the sum misses the target by one
#   FOREIGN.HEX  Intel hex: two channels, one unreadable record, one record beyond the PROM
#   NIBBLE.R40   a 256-cell 4-bit PROM
#   PLAN35.R40   the printout tests' plan; channel 17 receives at 100 MHz, outside its band
cp "$HERE"/fixtures/* "$HERE/../print/fixtures/PLAN35.R40" "$WORK/"
cd "$WORK"
OUT="$WORK/.out"
ERR="$WORK/.err"

fail() {
  echo "FAIL: $*" >&2
  echo "--- stdout ---" >&2; cat "$OUT" >&2 2>/dev/null
  echo "--- stderr ---" >&2; cat "$ERR" >&2 2>/dev/null
  exit 1
}

# Runs r40 with ARGS; RC is its exit code, $OUT and $ERR what it wrote.
run() {
  "$R40" "$@" < /dev/null 2> "$ERR" | cat > "$OUT"
  RC=${PIPESTATUS[0]}
}

expect_rc() { [ "$RC" = "$1" ] || fail "exit code $RC, expected $1"; }

# Compares standard output with expected/NAME; R40_UPDATE_GOLDEN=1 rewrites the file.
expect_out() {
  if [ "${R40_UPDATE_GOLDEN:-}" = 1 ]; then cp "$OUT" "$HERE/expected/$1"; fi
  diff -u "$HERE/expected/$1" "$OUT" >&2 || fail "output differs from expected/$1"
}

expect_err() { [ "$(cat "$ERR")" = "$1" ] || fail "standard error is not: $1"; }
expect_no_out() { [ ! -s "$OUT" ] || fail "unexpected output"; }
