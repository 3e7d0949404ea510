#!/usr/bin/env bash
# Files named on the command line: a foreign Intel hex file loads its data records over the
# default image, an empty file is refused with a warning, a missing one gives a note.
source "$(dirname "$0")/lib.sh"

# Type 00 records load; the extended-address record, a type 05 record, a stray text line and the
# end record are skipped without a word.
printf '%s\r\n' ':020000040000FA' ':0207FE000304F2' ':080010000002020700080700CE' \
  'not a record' ':03002005010203D2' ':00000001FF' > "$WORK/INTEL.HEX"

start_r40 INTEL.HEX
wait_for "Welcome to R40"
keys Enter
wait_for "HUVUDMENY"
# The name part becomes the current name; the extension stays the program's own.
screen | head -1 | grep -qF "C:INTEL.R40;1 ║" || fail "top line after the load"

keys k
wait_for "Default split: 12.5 KHz"
screen | grep -qF "Radiotyp:      VR412-15B" || fail "radio type read back from cell 07FF"
keys x
wait_for "Mottagarfrekvenser R44"
screen | grep -qF " 02 113.2000" || fail "channel 2 RX from the data record"
keys Escape
wait_for "Kanalbank"
keys Escape
wait_for "HUVUDMENY"
screen | head -1 | grep -qF "C:INTEL.R40;1 ║" || fail "loading or looking marked the image unsaved"
keys a
expect_exit 0

# An empty file holds no PROM data: the warning names the cause and the program goes on.
next_run
: > "$WORK/EMPTY.R40"
start_r40 EMPTY.R40
wait_for "Contains no PROM data"
screen | grep -qF "Wrong file format" || fail "first warning line"
keys Enter
wait_for "Welcome to R40"
keys Enter
wait_for "HUVUDMENY"
screen | head -1 | grep -qF "C:NONAME.R40;1 ║" || fail "a refused file must not become the current file"
keys a
expect_exit 0

# A name that does not exist gives a short note, then the default image.
next_run
start_r40 MISSING.R40
wait_for "Can't find MISSING.R40"
wait_for "Welcome to R40"
keys Enter
wait_for "HUVUDMENY"
keys a
expect_exit 0
exit 0
