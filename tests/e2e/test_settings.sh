#!/usr/bin/env bash
# The configuration across runs: a first start asks for the signature and writes R40.CFG, the
# next start goes straight on; settings saved in the menu come back after a restart; with the
# file history on, the most recent file is loaded at start and the history is stored at the end.
source "$(dirname "$0")/lib.sh"
HERE="$(cd "$(dirname "$0")" && pwd)"

# Starts the program again on the same folders (a new tmux server each time).
restart_r40() {
  tmux -L "$SOCK" kill-server >/dev/null 2>&1 || true
  SOCK="r40e2e-$$-$RANDOM"
  rm -f "$EXIT_FILE"
  start_r40 "$@"
}

# ---- first start: no configuration anywhere ----
rm "$SETUP/R40.CFG"
start_r40
wait_for "To personalize your copy of the R40 program, enter"
type_text "Bo"
keys Enter
sleep 0.3
screen | grep -qF "Welcome to R40" && fail "a two-letter signature was taken"
screen | grep -qF "To personalize" || fail "the prompt went away"
type_text "Kalle Anka"
keys Enter
wait_for "Welcome to R40"
[ -f "$SETUP/R40.CFG" ] || fail "R40.CFG not written after the signature"
grep -aqF "O:01  Egen signatur:         Kalle Anka" "$SETUP/R40.CFG" || fail "signature not in R40.CFG"
[ -e "$SETUP/VELK.CFG" ] && fail "VELK.CFG written by the signature prompt"
keys Enter
wait_for "HUVUDMENY"
keys a
expect_exit 0

# ---- next start: straight to the welcome screen ----
restart_r40
wait_for "Welcome to R40"
screen | grep -qF "To personalize" && fail "signature asked again"

# ---- settings changed and saved ----
keys Enter
wait_for "HUVUDMENY"
keys i
wait_for "Lämna UTAN att spara inställningarna"
keys a  # Trace prefix string
wait_for "max 16 tecken"
type_text "E2E>"
keys Enter
wait_for "Trace prefix string: E2E>"
keys f  # Filnamn och sökvägar
wait_for "Spara filhistorik:"
keys r  # Spara filhistorik on
wait_for "Spara filhistorik:      Ja"
keys Escape
wait_gone "Spara filhistorik:"
keys i  # Spara inställningarna & lämna denna meny
wait_for "HUVUDMENY"
for f in R40.CFG VELK.CFG; do
  grep -aqF "T:02  Trace prefix string:   E2E>" "$SETUP/$f" || fail "prefix not saved in $f"
  grep -aqF "F:03  Spara filhistorik:     Yes" "$SETUP/$f" || fail "history switch not saved in $f"
done
grep -aqF "Q:01" "$SETUP/VELK.CFG" && fail "VELK.CFG holds the file history"
keys a
expect_exit 0

restart_r40
wait_for "Welcome to R40"
screen | grep -qF "Can't find" && fail "an empty history named a start file"
keys Enter
wait_for "HUVUDMENY"
keys i
wait_for "Trace prefix string: E2E>"
keys f
wait_for "Spara filhistorik:      Ja"
keys Escape
wait_gone "Spara filhistorik:"
keys Escape
wait_for "HUVUDMENY"
keys a
expect_exit 0

# ---- the file history: the most recent file is loaded, and stored at the end ----
cp "$HERE/fixtures/BASE12.R40" "$WORK/BASE12.R40"
printf '%s\r\n' "F:03  Spara filhistorik:     Yes" "O:01  Egen signatur:         Kalle Anka" \
  "Q:01  File history:          BASE12.R40    Bas 12" > "$SETUP/R40.CFG"
restart_r40
wait_for "Welcome to R40"
keys Enter
wait_for "HUVUDMENY"
screen | head -1 | grep -qF "C:BASE12.R40;1 ║ Bas 12 Göteborg, kanalplan 1" || fail "history start file not loaded"
keys a
expect_exit 0
grep -aqF "Q:01  File history:          BASE12.R40    Bas 12 G" "$SETUP/R40.CFG" || fail "history not stored at shutdown"
exit 0
