#!/usr/bin/env bash
# S2 and S3 records, as objcopy writes them, load to the same image as the S1 file; records whose
# addresses lie beyond the image are counted, and S5, S7 and S8 lines are skipped as S9 is.
source "$(dirname "$0")/lib.sh"
command -v objcopy > /dev/null || { echo "wide records: no objcopy, skipped"; exit 0; }

run --export-bin BASE7.R40 S1.BIN
expect_rc 0

# S3 from the peer, with its S0 header and S7 trailer.
objcopy -I binary -O srec --srec-forceS3 S1.BIN S3.MOT || fail "objcopy refused the binary"
grep -q '^S3' S3.MOT || fail "objcopy wrote no S3 records"
grep -q '^S7' S3.MOT || fail "objcopy wrote no S7 trailer"
run --export-bin S3.MOT S3.BIN
expect_rc 0
expect_err ""
cmp S1.BIN S3.BIN || fail "the S3 file loads to another image"

# S2: the S1 records with a third address byte; the peer reads them as the same binary, so the
# records are right, and so does r40.
awk 'function hex(s,  v, i) { v = 0; for (i = 1; i <= length(s); i++) v = v * 16 + index("0123456789ABCDEF", substr(s, i, 1)) - 1; return v }
  /^S1/ { sub(/\r$/, ""); n = length($0); rec = sprintf("%02X", hex(substr($0, 3, 2)) + 1) "00" substr($0, 5, n - 6); s = 0
    for (i = 1; i < length(rec); i += 2) s += hex(substr(rec, i, 2))
    printf "S2%s%02X\r\n", rec, 255 - s % 256 }
  END { printf "S804000000FB\r\n" }' BASE7.R40 > S2.MOT
grep -q '^S2' S2.MOT || fail "no S2 records made"
objcopy -I srec -O binary --gap-fill 0xFF S2.MOT peer.bin || fail "objcopy refused the S2 file"
run --export-bin S2.MOT S2.BIN
expect_rc 0
expect_err ""
cmp S1.BIN S2.BIN || fail "the S2 file loads to another image"
cmp -n "$(stat -c %s peer.bin)" peer.bin S2.BIN || fail "the S2 file loads otherwise than objcopy reads it"

# Moved beyond the image by the peer: every byte counted, nothing loaded.
objcopy -I binary -O srec --srec-forceS3 --change-addresses 0x10000 S1.BIN FAR.MOT
run --check FAR.MOT
grep -qF 'data beyond the last address 1FFF skipped' "$OUT" || fail "records beyond the image not told"
rm -f S1.BIN S2.BIN S3.BIN S2.MOT S3.MOT FAR.MOT peer.bin
echo "wide records: ok"
