#!/usr/bin/env bash
# The hex editor as a technician uses it: a cell typed, a page chosen, text typed into the
# character column, a block marked, copied and written to a file, a new 4-bit PROM, its checksum,
# and the new image saved; both files are checked.
source "$(dirname "$0")/lib.sh"

start_r40
wait_for "Welcome to R40"
keys Enter
wait_for "HUVUDMENY"
keys h
wait_for "│Adress│  0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F │ ASCII            │"
wait_for "Använd ←↑↓→, [Pg Up], [Pg Dn], [Home] och [End]"

keys Down
type_text a5
wait_for "│ 0010 │ A5 FF FF"
wait_for "0011:  ■ Hex = FF"
screen | grep -F "│ 0010 │" | grep -qF "│ Ñ " || fail "character of A5 in the ASCII column"

keys F2
wait_for "Go To:"
type_text 1f
keys Enter
wait_for "│ 1F00 │ FF FF"

keys Tab
type_text "Hej"
wait_for "│ 1F00 │ 48 65 6A FF"
keys Tab
keys Home Enter
wait_for "[Enter] = end block"
keys Right Right
wait_for "End : 1F02"
keys Enter
wait_for "[Enter] = mark block, [Ins] = copy block, [Del] = delete block"
keys Home Down IC
wait_for "kopiera block"
keys j
wait_for "│ 1F10 │ 48 65 6A FF"
wait_for "1F00:  ■ Hex = 48"  # the page was drawn again, the cursor on its first cell

keys F10
wait_for "Special functions"
screen | grep -qF "Copy Block [Ins] 1F00 - 1F02 to 1F00" || fail "block limits in the menu"
keys s
wait_for "Tillägg"
keys Enter
for i in $(seq 1 100); do [ -s "$WORK/TEMP.HEX" ] && break; sleep 0.05; done
wait_for "Special functions"

keys p
wait_for "00FF * 4 =   1020 bits =  0.12 KByte"
keys Home Enter
wait_for "Skapa nytt tomt PROM"
keys j
wait_for "A new PROM is created..."
wait_gone "A new PROM is created..."
wait_for "PROM size:       4 * 00FFh"
keys h
wait_for "Get CheckSum:    0F00"
keys Escape
wait_for "│ 0000 │  F  F  F"
wait_for "0000:  ■ Hex = F      ■ Bin = 00001111     ■ Dec = 015"
keys Escape
wait_for "HUVUDMENY"

# Save the new image. It has no room for the identification block and the compensation area,
# so the save leaves them out instead of writing beyond the last address.
keys f
wait_for "Filmeny"
keys s
wait_for "Tillägg"
keys Enter
wait_for "Filkommentar (1)"
type_text "Hex e2e"
keys Enter
wait_for "HUVUDMENY"
wait_for "C:NONAME.R40;1 ║ Hex e2e"
keys a
expect_exit 0

[ "$(cat "$WORK/TEMP.HEX")" = $'S1061F0048656AC3\r\nS9030000FC\r' ] || {
  od -c "$WORK/TEMP.HEX" | head >&2
  fail "block file"
}

expected="$WORK/expected"
{
  printf '#1,RT1,00FF,FF,1,A,001,1.63,,,,,S\r\n'
  printf '#2,2026-12-23,TEKNIKER,Hex e2e\r\n'
  for a in $(seq 0 32 224); do
    printf 'S123%04X' "$a"
    for i in $(seq 1 32); do printf '0F'; done
    printf '%02X\r\n' $(( ~(35 + (a >> 8) + (a & 255) + 32 * 15) & 255 ))
  done
  printf 'S9030000FC\r\n'
} > "$expected"
cmp "$WORK/NONAME.R40" "$expected" || {
  diff <(tr -d '\r' < "$expected") <(tr -d '\r' < "$WORK/NONAME.R40") | head -20 >&2
  fail "saved file differs from the expected one"
}
exit 0
