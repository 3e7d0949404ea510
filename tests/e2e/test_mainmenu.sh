#!/usr/bin/env bash
# The main menu as a user meets it: welcome, moving, help, screen settings, leaving.
source "$(dirname "$0")/lib.sh"

start_r40
wait_for "Welcome to R40 Personality Programming Tool"
wait_for "C:NONAME.R40;1"
keys Enter
wait_for "HUVUDMENY"
screen | grep -qF "Kodning R40" || fail "first item"
screen | grep -qF "Redigera och titta på prominnehållet i klartext" || fail "help line of item 1"

keys Down
wait_for "Filkommandon som Hämta, Spara, Radera etc"
keys Up Up
wait_for "Avsluta programmet och gå till DOS (Alt-X)"

keys F4
wait_for "Bildskärm"
screen | grep -qF "Svart/vit skärm" || fail "screen menu items"
keys Escape
wait_gone "Bildskärm"

# Alt-X with nothing unsaved leaves at once.
keys M-x
expect_exit 0
