#!/usr/bin/env bash
# Unsaved changes outlive the terminal: a hang-up (kill -HUP, or the window closed) and SIGTERM
# keep the unsaved image in NAME.SAV beside the file, which loads to that image; the real file
# stays as it was, and the next start names the recovery file.
source "$(dirname "$0")/lib.sh"
FIXTURES="$(dirname "$0")/../batch/fixtures"

# The r40 process of the pane (the pane runs the start script, r40 is its child); waits, as
# wait_for does, up to 10 s.
r40_pid() {
  local shell pid i
  shell=$(tmux -L "$SOCK" list-panes -t t -F '#{pane_pid}')
  for i in $(seq 1 200); do
    pid=$(pgrep -P "$shell" -x r40 || true)
    [ -n "$pid" ] && { echo "$pid"; return 0; }
    sleep 0.05
  done
  fail "no r40 process"
}

# Starts r40 on BASE7.R40 and types A5 into cell 0010 of the hex editor, unsaved.
edit_base7() {
  cp "$FIXTURES/BASE7.R40" "$WORK/"
  start_r40 BASE7.R40
  wait_for "Welcome to R40"
  keys Enter
  wait_for "HUVUDMENY"
  keys h
  wait_for "│Adress│  0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F │ ASCII            │"
  keys Down
  type_text a5
  wait_for "│ 0010 │ A5"
}

# The recovery file holds the unsaved image: it differs from the file in cell 0010 alone, which
# holds A5 (cmp counts bytes from 1 and shows them in octal).
expect_recovered() {
  local i
  for i in $(seq 1 200); do [ -s "$WORK/BASE7.SAV" ] && break; sleep 0.05; done
  [ -s "$WORK/BASE7.SAV" ] || fail "no recovery file beside the file"
  cmp -s "$FIXTURES/BASE7.R40" "$WORK/BASE7.R40" || fail "the real file was changed"
  (cd "$WORK" && VELK="$SETUP" "$R40_BIN" --export-bin BASE7.R40 OLD.BIN &&
    VELK="$SETUP" "$R40_BIN" --export-bin BASE7.SAV NEW.BIN) || fail "the files do not load"
  local diff
  diff=$(cmp -l "$WORK/OLD.BIN" "$WORK/NEW.BIN" | awk '{print $1, $3}')
  [ "$diff" = "17 245" ] || fail "the recovery file differs by: $diff"
  rm "$WORK/OLD.BIN" "$WORK/NEW.BIN"
  [ -s "$SETUP/R40.REC" ] || fail "no note for the next start"
}

for sig in HUP TERM; do
  edit_base7
  kill -"$sig" "$(r40_pid)"
  expect_exit $((128 + $(kill -l "$sig")))
  expect_recovered
  ls -A "$WORK" | grep -q '^\.BASE7' && fail "a temporary was left behind"

  # The next start says where the unsaved changes are, once, and loads the file as asked.
  tmux -L "$SOCK" kill-server
  rm -f "$EXIT_FILE"
  start_r40 BASE7.R40
  wait_for "Welcome to R40"
  keys Enter
  wait_for "Osparade ändringar från förra körningen finns i"
  screen | grep -qF "$WORK/BASE7.SAV" || fail "the note does not name the recovery file"
  keys Enter
  wait_for "HUVUDMENY"
  keys Escape
  expect_exit 0
  [ -e "$SETUP/R40.REC" ] && fail "the note stays for another start"
  next_run
done

# The note cannot be written (its name is a folder): the next start finds the recovery file
# beside the last file of the history all the same, once.
cfg_line() { printf '%s  %-23s%s\r\n' "$1" "$2:" "$3"; }
{
  cfg_line F:03 "Spara filhistorik" "Yes"
  cfg_line Q:01 "File history" "BASE7.R40     "
} >> "$SETUP/R40.CFG"
mkdir "$SETUP/R40.REC"
edit_base7
kill -HUP "$(r40_pid)"
expect_exit 129
for i in $(seq 1 200); do [ -s "$WORK/BASE7.SAV" ] && break; sleep 0.05; done
[ -s "$WORK/BASE7.SAV" ] || fail "no recovery file without a note"
for round in shown gone; do
  tmux -L "$SOCK" kill-server
  rm -f "$EXIT_FILE"
  start_r40
  wait_for "Welcome to R40"
  keys Enter
  if [ "$round" = shown ]; then
    wait_for "Osparade ändringar från förra körningen finns i"
    screen | grep -qF "BASE7.SAV" || fail "the window does not name the recovery file"
    keys Enter
  fi
  wait_for "HUVUDMENY"
  [ "$round" = gone ] && screen | grep -qF "Osparade" && fail "the recovery file is pointed out again"
  keys Escape
  expect_exit 0
done
next_run

# The window closed: the terminal goes with the tmux server.
edit_base7
tmux -L "$SOCK" kill-server
expect_recovered

# Nothing unsaved, nothing kept.
next_run
cp "$FIXTURES/BASE7.R40" "$WORK/"
start_r40 BASE7.R40
wait_for "Welcome to R40"
keys Enter
wait_for "HUVUDMENY"
kill -HUP "$(r40_pid)"
expect_exit 129
[ -e "$WORK/BASE7.SAV" ] && fail "a recovery file without unsaved changes"
exit 0
