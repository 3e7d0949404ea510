#!/usr/bin/env bash
# --info: one block per file, text in UTF-8; a file that cannot be read is named on standard
# error and the others are still listed.
source "$(dirname "$0")/lib.sh"

run --info BASE7.R40 FOREIGN.HEX NIBBLE.R40
expect_rc 0
expect_err ""
expect_out info.txt
# The escape sequence of the "#5" line arrives as the signs of its bytes, never as a command.
grep -q $'\x1b' "$OUT" && fail "an escape byte reached standard output"
grep -qF '#5:             ←]0;titel•' "$OUT" || fail "the #5 line as code page 437 signs"

run --info NONE.R40 BASE7.R40
expect_rc 1
expect_err "r40: NONE.R40: File not found"
head -1 "$OUT" | grep -qx "BASE7.R40" || fail "the readable file is still listed"
exit 0
