#!/usr/bin/env bash
# The channel editor as a technician uses it: radio type, spacing, one channel typed, the next
# stepped, the RX list, a delete, the second bank, and the unsaved mark on the way out.
source "$(dirname "$0")/lib.sh"

start_r40
wait_for "Welcome to R40"
keys Enter
wait_for "HUVUDMENY"
keys k
wait_for "Default split"

keys r
wait_for "VR412-15B"
keys Home Down Down Down Enter
wait_for "VR412-15B"
keys d
wait_for "12.5 KHz"
keys Home Down Down Enter
wait_for "Default split:"

keys t
wait_for "Sändarfrekvenser R44 144.0 - 174.0MHz, Bank 0"
keys F1
wait_for "[F2]     = Step up from previous channel"
screen | grep -qF "Hjälp" || fail "help window title"
keys Enter
wait_gone "[F2]     = Step up"
# Like every key that leaves the grid cursor, F1 moves the cursor on: it is on 02 now.
keys Down Down Down Enter
wait_for "Kanal  5"
keys Enter
wait_for "Frekvens kanal 05"
type_text 1460125
keys Enter
wait_for "146.0125"
keys Down Enter
wait_for "Frekvens kanal 05"
keys Enter
keys Escape
wait_for " 05 146.0125"

keys F2
wait_for " 06 146.0250"

keys F3
wait_for "Mottagarfrekvenser R44"
screen | grep -qF " 05 146.0125" || fail "RX list shows channel 05"

keys Up DC
wait_gone " 06 146.0250"

# A frequency outside the band is refused and changes nothing.
keys Up Up Up Enter Enter
wait_for "Frekvens kanal 04"
type_text 1800000
keys Enter
wait_for "Utanför bandet 144 - 174 MHz"
keys Enter
keys Escape
wait_gone "Kanal  4"
screen | grep -qF " 04 " && screen | grep -F " 04 " | grep -qF "180.0000" && fail "out-of-band frequency stored"

keys Escape
wait_for "Kanalbank"
keys k
wait_for "101 - 199"
keys t
wait_for "Bank 1"
screen | grep -qF "101" || fail "bank 1 labels"
screen | grep -qF "105 146.0125" && fail "bank 1 shows bank 0's channel"
# Two quick Escs leave the list and the Kodning menu.
keys Escape Escape
wait_for "HUVUDMENY"
screen | head -1 | grep -qF "C:NONAME.R40;1*" || fail "unsaved mark on the top line"

keys M-x
wait_for "lämna programmet utan att spara"
keys j
expect_exit 0
