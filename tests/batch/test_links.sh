#!/usr/bin/env bash
# An export onto a symbolic link writes the file at the end of the link, which stays a link: also
# when that file does not exist yet, and through a chain of links. A link into a missing folder
# is refused and stays as it was.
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
exit 0
