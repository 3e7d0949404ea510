#!/usr/bin/env bash
# --diff of two revisions: the header field, the comment, the two channels and the cells of the
# compensation area; exit code 1 for a difference, 0 for none, 2 for a file it cannot read.
source "$(dirname "$0")/lib.sh"

run --diff BASE7.R40 BASE7_2.R40
expect_rc 1
expect_err ""
expect_out diff.txt

run --diff BASE7.R40 BASE7.R40
expect_rc 0
expect_no_out

# Another layout altogether: the header fields, and the cells one file has and the other lacks.
run --diff NIBBLE.R40 BASE7.R40
expect_rc 1
grep -qx "PROM end: 00FF -> 1FFF" "$OUT" || fail "PROM end"
grep -qx "cell width: 4 bits -> 8 bits" "$OUT" || fail "cell width"
grep -qx "cells 0100-1FFF: only in the second file" "$OUT" || fail "cells beyond the smaller image"

run --diff BASE7.R40 NONE.R40
expect_rc 2
expect_err "r40: NONE.R40: File not found"
expect_no_out
exit 0
