# Helpers for end-to-end tests: run r40 in a private tmux server, type, read the screen.
# Usage: source lib.sh; start_r40 ARGS...; wait_for TEXT; keys KEY...; finish
set -u
R40_BIN=${R40_BIN:-$1}
SOCK="r40e2e-$$-$RANDOM"
WORK=$(mktemp -d)
EXIT_FILE="$WORK/exit-code"
export LANG=C.UTF-8

# The setup folder (VELK) holds a signed configuration, so a run goes straight to the welcome
# screen; remove "$SETUP/R40.CFG" before start_r40 for a first start. It is hidden in $WORK.
make_setup() {
  SETUP="$WORK/.setup"
  mkdir -p "$SETUP"
  printf 'O:01  Egen signatur:         TEKNIKER\r\n' > "$SETUP/R40.CFG"
}
make_setup

cleanup() {
  tmux -L "$SOCK" kill-server >/dev/null 2>&1 || true
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- last screen ---" >&2
  tmux -L "$SOCK" capture-pane -p -t t >&2 2>/dev/null || true
  exit 1
}

# Starts r40 with ARGS in an 80x25 pane, in $WORK; its exit code lands in $EXIT_FILE.
start_r40() {
  {
    echo '#!/usr/bin/env bash'
    echo "cd '$WORK'"
    printf 'TERM=tmux-256color LANG=C.UTF-8 SOURCE_DATE_EPOCH=1798000000 VELK=%q %q' "${VELK:-$SETUP}" "$R40_BIN"
    # Without arguments printf would still write one empty argument.
    [ $# -eq 0 ] || printf ' %q' "$@"
    echo
    echo "echo \$? > '$EXIT_FILE'"
    echo 'sleep 30'
  } > "$WORK/run.sh"
  # A server of the same name that a test has just killed may still be going away, and takes
  # the new session with it: then it is asked again.
  local try
  for try in 1 2 3 4 5; do
    tmux -L "$SOCK" -f /dev/null new-session -d -s t -x 80 -y 25 "bash '$WORK/run.sh'" 2>/dev/null && break
    sleep 0.2
  done
  tmux -L "$SOCK" set-option -t t status off >/dev/null
}

# Ends the current run and starts afresh: new tmux server, new empty work folder.
next_run() {
  cleanup
  SOCK="r40e2e-$$-$RANDOM"
  WORK=$(mktemp -d)
  EXIT_FILE="$WORK/exit-code"
  make_setup
}

screen() { tmux -L "$SOCK" capture-pane -p -t t 2>/dev/null; }

# Waits (at most 10 s) until the screen shows TEXT.
wait_for() {
  local i
  for i in $(seq 1 200); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  fail "timed out waiting for: $1"
}

# Waits until the screen no longer shows TEXT.
wait_gone() {
  local i
  for i in $(seq 1 200); do
    screen | grep -qF -- "$1" || return 0
    sleep 0.05
  done
  fail "timed out waiting for text to go: $1"
}

keys() { tmux -L "$SOCK" send-keys -t t "$@"; }
type_text() { tmux -L "$SOCK" send-keys -t t -l "$1"; }

# Waits for the program to end and checks its exit code.
expect_exit() {
  local i
  for i in $(seq 1 200); do
    if [ -s "$EXIT_FILE" ]; then
      local code
      code=$(cat "$EXIT_FILE")
      [ "$code" = "$1" ] || fail "exit code $code, expected $1"
      return 0
    fi
    sleep 0.05
  done
  fail "program did not end"
}
