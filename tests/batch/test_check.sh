#!/usr/bin/env bash
# --check: exit code 0 only when no file has a fault; one "FILE: what" line per fault.
source "$(dirname "$0")/lib.sh"

while read -r file rc first; do
  run --check "$file"
  expect_rc "$rc"
  if [ -z "$first" ]; then expect_no_out; else head -1 "$OUT" | grep -qF -- "$file: $first" || fail "$file: $first"; fi
  expect_err ""
done <<'CASES'
BASE7.R40 0
BASE7_2.R40 0
BADSUM.R40 1 checksum 5A59 does not reach the target 5A5A
PLAN35.R40 1 channel 17: RX 100.0000 MHz is outside the band of VR412-15B, 144.0 - 174.0 MHz
NONE.R40 1 File not found
FOREIGN.HEX 1 line 4: unreadable record skipped
CASES

# All at once: every fault of every file, the good ones silent.
run --check BASE7.R40 BADSUM.R40 PLAN35.R40 NONE.R40 FOREIGN.HEX NIBBLE.R40 BASE7_2.R40
expect_rc 1
expect_out check.txt
exit 0
