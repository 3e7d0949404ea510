#!/usr/bin/env bash
# The hex editor's search, go to address, undo and redo on a new 256-cell PROM: a text typed
# with å is found from page 0, a jump, two typed cells, undo, redo and undo again, the unsaved
# mark at once, and the saved file checked byte for byte.
source "$(dirname "$0")/lib.sh"

start_r40
wait_for "Welcome to R40"
keys Enter
wait_for "HUVUDMENY"
keys h
wait_for "│Adress│  0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F │ ASCII            │"

# A new PROM of 256 8-bit cells: no room for the identification block, so the file holds only
# what is typed here.
keys F10
wait_for "Special functions"
keys p
wait_for "00FF * 8 =   2040 bits =  0.25 KByte"
keys Home Down Down Down Down Enter
wait_for "Skapa nytt tomt PROM"
keys j
wait_for "A new PROM is created..."
wait_gone "A new PROM is created..."
keys Escape
wait_for "│ 00F0 │ FF FF"

# "Kåre" in the character column at 0040.
keys F5
wait_for "Gå till adress:"
type_text 0040
keys Enter
wait_for "0040:  ■ Hex = FF"
screen | head -1 | grep -qF ';1 ║' || fail "no unsaved mark before the first change"
keys Tab
type_text "Kåre"
wait_for "│ 0040 │ 4B 86 72 65 FF"
screen | head -1 | grep -qF ';1*║' || fail "the unsaved mark with the first change, in the editor"
keys Tab

# From 0000 the search finds it, the cursor on its first cell; F3 Enter goes round to it again.
keys F5
wait_for "Gå till adress:"
type_text 0000
keys Enter
wait_for "0000:  ■ Hex = FF"
keys F3
wait_for 'Sök (hex eller "text"):'
type_text '"Kåre"'
keys Enter
wait_for "0040:  ■ Hex = 4B"
keys F3
wait_for 'Sök (hex eller "text"):'
screen | grep -qF '"Kåre"' || fail "the entry starts with the last search"
keys Enter
wait_for "Sökningen fortsatte från PROM:ets första cell"
keys Enter
wait_for "0040:  ■ Hex = 4B"

# Outside the image: refused with its range.
keys F5
wait_for "Gå till adress:"
type_text 0100
keys Enter
wait_for "PROM:et har adresserna 0000 - 00FF"
keys Enter
wait_gone "PROM:et har adresserna"

keys F5
wait_for "Gå till adress:"
type_text 00A0
keys Enter
wait_for "00A0:  ■ Hex = FF"
type_text a5b6
wait_for "│ 00A0 │ A5 B6 FF"
keys C-z
wait_for "│ 00A0 │ A5 FF FF"
wait_for "00A1:  ■ Hex = FF"
keys C-y
wait_for "│ 00A0 │ A5 B6 FF"
keys C-z
wait_for "│ 00A0 │ A5 FF FF"
keys Escape
wait_for "HUVUDMENY"

keys f
wait_for "Filmeny"
keys s
wait_for "Tillägg"
keys Enter
wait_for "Filkommentar (1)"
type_text "Sok e2e"
keys Enter
wait_for "HUVUDMENY"
wait_for "C:NONAME.R40;1 ║ Sok e2e"
keys a
expect_exit 0

# The cells as typed: 4B 86 72 65 at 0040, A5 at 00A0, FF everywhere else.
expected="$WORK/expected"
{
  printf '#1,RT1,00FF,FF,2,A,001,1.63,,,,,S\r\n'
  printf '#2,2026-12-23,TEKNIKER,Sok e2e\r\n'
  for a in $(seq 0 32 224); do
    line=$(printf 'S123%04X' "$a")
    sum=$(( 35 + (a >> 8) + (a & 255) ))
    for i in $(seq 0 31); do
      case $(( a + i )) in
        64) b=0x4B ;; 65) b=0x86 ;; 66) b=0x72 ;; 67) b=0x65 ;; 160) b=0xA5 ;; *) b=0xFF ;;
      esac
      line+=$(printf '%02X' "$b")
      sum=$(( sum + b ))
    done
    printf '%s%02X\r\n' "$line" $(( ~sum & 255 ))
  done
  printf 'S9030000FC\r\n'
} > "$expected"
cmp "$WORK/NONAME.R40" "$expected" || {
  diff <(tr -d '\r' < "$expected") <(tr -d '\r' < "$WORK/NONAME.R40") | head -20 >&2
  fail "saved file differs from the expected one"
}
exit 0
