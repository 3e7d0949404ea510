#!/usr/bin/env bash
# An export onto a symbolic link writes the file at the end of the link, which stays a link: also
# when that file does not exist yet, and through a chain of links. A link into a missing folder
# is refused and stays as it was. Replacing a file with other hard links says that they keep
# the old contents.
source "$(dirname "$0")/lib.sh"

mkdir out
ln -s out/NEW.MOT LINK.MOT
run --export-srec BASE7.R40 LINK.MOT
expect_rc 0
expect_err ""
[ -L LINK.MOT ] || fail "the dangling link was replaced"
[ "$(readlink LINK.MOT)" = out/NEW.MOT ] || fail "the link changed"
[ -f out/NEW.MOT ] && [ ! -L out/NEW.MOT ] || fail "the link's file was not created"
[ "$(grep -c '^S1' out/NEW.MOT)" = 256 ] || fail "the export is not in the link's file"

# A chain to the file now there: the file gets the new contents, both links stay.
ln -s LINK.MOT CHAIN.MOT
printf 'old\r\n' > out/NEW.MOT
run --export-srec BASE7.R40 CHAIN.MOT
expect_rc 0
[ -L CHAIN.MOT ] && [ -L LINK.MOT ] || fail "a link of the chain was replaced"
[ "$(grep -c '^S1' out/NEW.MOT)" = 256 ] || fail "the chain's file was not replaced"
[ "$(ls -A out)" = NEW.MOT ] || fail "left beside the file: $(ls -A out)"

# The folder at the end of the link is missing.
ln -s nodir/X.MOT GONE.MOT
run --export-srec BASE7.R40 GONE.MOT
expect_rc 1
expect_err "r40: GONE.MOT: Path not found"
[ -L GONE.MOT ] && [ "$(readlink GONE.MOT)" = nodir/X.MOT ] || fail "the refused link changed"
[ ! -e nodir ] || fail "the missing folder was made"
# Hard links: OUT gets the new contents, its other names keep the old ones, and standard error
# says so; the same through a symbolic link to such a file, and for a saved PROM file.
printf 'old\r\n' > HARD.MOT
ln HARD.MOT HARD2.MOT
run --export-srec BASE7.R40 HARD.MOT
expect_rc 0
expect_err "r40: HARD.MOT: had 1 other hard link; it keeps the old content"
[ "$(grep -c '^S1' HARD.MOT)" = 256 ] || fail "OUT was not replaced"
[ "$(cat HARD2.MOT)" = $'old\r' ] || fail "the other link changed"
run --export-srec BASE7.R40 HARD.MOT
expect_err ""
printf 'old\r\n' > out/MANY.R40
ln out/MANY.R40 MANY2.R40
ln out/MANY.R40 MANY3.R40
ln -s out/MANY.R40 TOMANY.R40
run --new VR412-15B 25 1FFF TOMANY.R40
expect_rc 0
expect_err "r40: TOMANY.R40: had 2 other hard links; they keep the old content"
[ -L TOMANY.R40 ] || fail "the symbolic link was replaced"
grep -q '^#1,' out/MANY.R40 || fail "the linked file was not saved"
[ "$(cat MANY2.R40)" = $'old\r' ] && [ "$(cat MANY3.R40)" = $'old\r' ] || fail "another link changed"
exit 0
