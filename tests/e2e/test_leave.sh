#!/usr/bin/env bash
# Leaving through "Avsluta", and the report for too many parameters.
source "$(dirname "$0")/lib.sh"

start_r40
wait_for "Welcome to R40"
keys Escape
wait_for "HUVUDMENY"
keys a
expect_exit 0
# The terminal is handed back: the pane shows no menu any more.
screen | grep -qF "HUVUDMENY" && fail "screen not cleared at exit"

next_run
start_r40 ONE TWO
wait_for "ERROR MESSAGE"
screen | grep -qF "Too many parameters" || fail "message"
screen | grep -qF "Huvudmeny" || fail "module"
keys Enter
expect_exit 1
