#!/usr/bin/env bash
# What the hex editor draws as a technician sees it, read from the pane with its colours: a typed
# cell looks at once as the page drawn again shows it, a cell typed back to its value loses the
# changed colour, a note stays until Enter and that Enter starts no block; and a refused load
# gives the file menu back on a clean screen.
source "$(dirname "$0")/lib.sh"

# Row y of the pane (1 = top) as its cells look: each character with its colours and bold or
# reverse read from the escape sequences, a blank with only what shows of it (its background).
coloured_row() {
  tmux -L "$SOCK" capture-pane -p -e -t t | sed -n "${1}p" | perl -CS -ne '
    my ($fg, $bg, $b, $r) = ("d", "d", 0, 0);
    while (/\G(?:\e\[([0-9;]*)m|(.))/gc) {
      if (defined $1) {
        my @p = split /;/, ($1 eq "" ? "0" : $1);
        while (@p) {
          my $c = shift @p;
          if ($c == 0) { ($fg, $bg, $b, $r) = ("d", "d", 0, 0) }
          elsif ($c == 1) { $b = 1 } elsif ($c == 22) { $b = 0 }
          elsif ($c == 7) { $r = 1 } elsif ($c == 27) { $r = 0 }
          elsif ($c == 39) { $fg = "d" } elsif ($c == 49) { $bg = "d" }
          elsif ($c == 38 || $c == 48) { my $m = shift @p; my $v = $m == 5 ? shift @p : join ",", splice @p, 0, 3;
                                         if ($c == 38) { $fg = "x$v" } else { $bg = "x$v" } }
          elsif (($c >= 30 && $c <= 37) || ($c >= 90 && $c <= 97)) { $fg = $c }
          elsif (($c >= 40 && $c <= 47) || ($c >= 100 && $c <= 107)) { $bg = $c }
        }
      } elsif ($2 ne "\n") {
        my ($f, $k) = $r ? ($bg, $fg) : ($fg, $bg);
        print $2 =~ /^[ \x{A0}]$/ ? "[ /$k]" : "[$2/$f/$k/$b]";
      }
    }
    print "\n";'
}

start_r40
wait_for "Welcome to R40"
keys Enter
wait_for "HUVUDMENY"
keys h
wait_for "│Adress│  0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F │ ASCII            │"
untouched=$(coloured_row 7)

keys Down
type_text a5
wait_for "0011:  ■ Hex = FF"
typed=$(coloured_row 7)
keys PgDn
wait_for "│ 0100 │"
keys PgUp
wait_for "│ 0010 │ A5 FF"
redrawn=$(coloured_row 7)
[ "$typed" = "$redrawn" ] || fail "a typed cell is drawn otherwise than a redraw draws it:
typed:   $(printf '%q' "$typed")
redrawn: $(printf '%q' "$redrawn")"
[ "$typed" != "$untouched" ] || fail "the changed cell has no mark"

# Back to its value as loaded: the row is as it was before, colours too.
keys Down
type_text ff
wait_for "0011:  ■ Hex = FF"
now=$(coloured_row 7)
[ "$now" = "$untouched" ] || fail "a cell typed back to its value keeps a mark:
now:       $(printf "%q" "$now")
untouched: $(printf "%q" "$untouched")"

# "Hittades inte" stays while time goes by; the Enter that closes it marks no block.
keys F3
wait_for 'Sök (hex eller "text"):'
type_text '"xyz"'
keys Enter
wait_for "Hittades inte"
sleep 2.5
screen | grep -qF "Hittades inte" || fail "the note closed by itself"
screen | grep -qF "Tryck på [Enter] för att fortsätta!" || fail "the status line does not ask for Enter"
keys Enter
wait_gone "Hittades inte"
sleep 0.3
! screen | grep -qF "[Enter] = end block" || fail "the Enter that closed the note started a block"
keys Escape
wait_for "HUVUDMENY"

# A refused file: the menu comes back without the picker's grid and the progress window.
: > "$WORK/EMPTY.R40"
keys f
wait_for "Filmeny"
before=$(screen | tail -n +2)
keys h
wait_for "Filen skall INTE sparas"
keys f
wait_for "EMPTY.R40"
keys Down Down Enter
wait_for "Contains no PROM data"
keys Enter
wait_gone "Contains no PROM data"
wait_for "Filmeny"
for left in "Läser fil" "Hämtar filen" "EMPTY   .R40" "Drives"; do
  ! screen | grep -qF "$left" || fail "left on the screen after the refused load: $left"
done
[ "$(screen | tail -n +2)" = "$before" ] || fail "the file menu is not back on the screen it was chosen from"
keys Escape
wait_gone "Filmeny"
keys a
expect_exit 0
exit 0
