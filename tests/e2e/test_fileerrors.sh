#!/usr/bin/env bash
# Saving where it cannot or should not go: a missing folder is reported and nothing is written,
# declining the overwrite warning keeps the old file, accepting it writes the new one under the
# name typed in lower case, with a file comment in Swedish letters stored as code page 437.
source "$(dirname "$0")/lib.sh"
HERE="$(cd "$(dirname "$0")" && pwd)"
cp "$HERE/fixtures/BASE12.R40" "$WORK/BASE12.R40"
printf 'old\r\n' > "$WORK/OTHER.R40"

start_r40 BASE12.R40
wait_for "Welcome to R40"
keys Enter
wait_for "HUVUDMENY"
keys k
wait_for "Default split: 12.5 KHz"
keys d
wait_for "Kanalavstånd"
keys Down Enter
wait_for "Default split: 10.0 KHz"
keys Escape
wait_gone "Default split"
screen | head -1 | grep -qF "C:BASE12.R40;1*" || fail "unsaved mark"

keys f
wait_for "Filmeny"
keys s
wait_for "Katalog: C:\\"
keys k
wait_for "Skriv in en text, max 79 tecken"
type_text 'c:\nope'
keys Enter
wait_for "Katalog: C:\\NOPE\\"
keys o
wait_for "Felorsak: Path not found"
screen | grep -qF "Filen C:\\NOPE\\BASE12.R40 kan inte behandlas" || fail "error names the path"
keys Enter
wait_gone "FELMEDDELANDE"
wait_gone "Filmeny"
screen | head -1 | grep -qF "C:BASE12.R40;1*" || fail "a failed save must leave the image unsaved"
[ -e "$WORK/NOPE" ] && fail "the missing folder was created"

keys f
wait_for "Filmeny"
keys s
wait_for "Katalog: C:\\NOPE\\"
keys k
wait_for "Skriv in en text, max 79 tecken"
type_text 'C:\'
keys Enter
wait_for "Katalog: C:\\ "
keys f
wait_for "Skriv in en text, max 8 tecken"
type_text other
keys Enter
wait_for "Filnamn: OTHER"
keys o
wait_for "ÖVERSKRIVNINGSVARNING!"
keys Escape
wait_gone "ÖVERSKRIVNINGSVARNING!"
wait_gone "Filmeny"
[ "$(cat "$WORK/OTHER.R40")" = $'old\r' ] || fail "declined overwrite changed the old file"

keys f
wait_for "Filmeny"
keys s
wait_for "Filnamn: OTHER"
keys o
wait_for "ÖVERSKRIVNINGSVARNING!"
keys Enter
# A new name starts the file over at revision 1 and asks for the file comment.
wait_for "Skriv in valfri filkommentar, t ex kundens namn, max 64 tecken"
type_text "Kund Åke Öström, Gävle"
keys Enter
wait_for "C:OTHER.R40;1 ║ Kund Åke Öström, Gävle"
wait_gone "Filmeny"
keys a
expect_exit 0

f="$WORK/OTHER.R40"
head -1 "$f" | cmp -s - <(printf '#1,RT1,1FFF,FF,2,A,001,1.63,,,,,S\r\n') || fail "header line"
sed -n 2p "$f" | cmp -s - <(printf '#2,2026-12-23,TEKNIKER,Kund \x8fke \x99str\x94m, G\x84vle\r\n') ||
  fail "comment line: $(sed -n 2p "$f" | od -c | head -3)"
[ "$(grep -c '^S1' "$f")" = 256 ] || fail "one record per 32 cells"
[ "$(tail -1 "$f")" = $'S9030000FC\r' ] || fail "trailer"
[ "$(grep -vc $'\r$' "$f")" = 0 ] || fail "every line ends in CR LF"
grep -q '^S12307E0' "$f" && grep '^S12307E0' "$f" | grep -q $'0404..\r$' || fail "spacing and type cells"
cmp -s "$WORK/BASE12.R40" "$HERE/fixtures/BASE12.R40" || fail "the file loaded was touched"
exit 0
