#!/usr/bin/env bash
# Where the settings go without VELK: a first start in an empty folder, with HOME a scratch
# folder, writes the signature prompt's R40.CFG into ~/.config/r40 (made private on the way)
# and nothing into the folder it was started in; XDG_CONFIG_HOME moves it; a setup of an older
# version in the current folder stays in use; VELK still wins.
source "$(dirname "$0")/lib.sh"

# Starts r40 in FOLDER with the environment given (VAR=VALUE ...), VELK unset.
start_in() {
  local folder=$1
  shift
  tmux -L "$SOCK" kill-server > /dev/null 2>&1 || true
  SOCK="r40e2e-$$-$RANDOM"
  rm -f "$EXIT_FILE"
  {
    echo '#!/usr/bin/env bash'
    echo "cd '$folder'"
    printf 'env -u VELK -u XDG_CONFIG_HOME TERM=tmux-256color LANG=C.UTF-8 SOURCE_DATE_EPOCH=1798000000'
    printf ' %q' "$@" "$R40_BIN"
    echo
    echo "echo \$? > '$EXIT_FILE'"
    echo 'sleep 30'
  } > "$WORK/run.sh"
  tmux -L "$SOCK" -f /dev/null new-session -d -s t -x 80 -y 25 "bash '$WORK/run.sh'"
  tmux -L "$SOCK" set-option -t t status off > /dev/null
}
sign_and_leave() {  # SIGNATURE: the prompt answered, then out through the main menu
  wait_for "To personalize your copy of the R40 program, enter"
  type_text "$1"
  keys Enter
  wait_for "Welcome to R40"
  keys Enter
  wait_for "HUVUDMENY"
  keys a
  expect_exit 0
}

# ---- a first start: ~/.config/r40 ----
mkdir -p "$WORK/home" "$WORK/here"
start_in "$WORK/here" HOME="$WORK/home"
sign_and_leave "Kalle Anka"
CFG="$WORK/home/.config/r40/R40.CFG"
[ -f "$CFG" ] || fail "no R40.CFG in ~/.config/r40: $(find "$WORK/home" | tr '\n' ' ')"
grep -aqF "O:01  Egen signatur:         Kalle Anka" "$CFG" || fail "the signature is not in $CFG"
[ -z "$(ls -A "$WORK/here")" ] || fail "files in the current folder: $(ls -A "$WORK/here")"
[ "$(stat -c %a "$WORK/home/.config")" = 700 ] || fail "~/.config made with mode $(stat -c %a "$WORK/home/.config")"
[ "$(stat -c %a "$WORK/home/.config/r40")" = 700 ] || fail "~/.config/r40 made with mode $(stat -c %a "$WORK/home/.config/r40")"

# The next start in another folder finds it: no prompt.
mkdir "$WORK/there"
start_in "$WORK/there" HOME="$WORK/home"
wait_for "Welcome to R40"
screen | grep -qF "To personalize" && fail "the signature was asked again"
keys Enter
wait_for "HUVUDMENY"
keys a
expect_exit 0
[ -z "$(ls -A "$WORK/there")" ] || fail "files in the second folder: $(ls -A "$WORK/there")"

# ---- XDG_CONFIG_HOME names the folder ----
start_in "$WORK/here" HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/xdg"
sign_and_leave "Musse Pigg"
grep -aqF "Musse Pigg" "$WORK/xdg/r40/R40.CFG" || fail "not written to \$XDG_CONFIG_HOME/r40"
grep -aqF "Kalle Anka" "$CFG" || fail "~/.config/r40 was changed"

# ---- an older setup in the current folder stays in use ----
mkdir -p "$WORK/old" "$WORK/newhome"
printf 'O:01  Egen signatur:         GAMMAL\r\n' > "$WORK/old/R40.CFG"
start_in "$WORK/old" HOME="$WORK/newhome"
wait_for "Welcome to R40"
screen | grep -qF "To personalize" && fail "the older setup's signature was not read"
keys Enter
wait_for "HUVUDMENY"
keys a
expect_exit 0
[ ! -e "$WORK/newhome/.config" ] || fail "~/.config made beside an older setup in use"

# ---- VELK wins ----
mkdir "$WORK/velk"
start_in "$WORK/here" HOME="$WORK/home" VELK="$WORK/velk"
sign_and_leave "Joakim"
grep -aqF "Joakim" "$WORK/velk/R40.CFG" || fail "not written to VELK's folder"
grep -aqF "Kalle Anka" "$CFG" || fail "~/.config/r40 was changed with VELK set"
exit 0
