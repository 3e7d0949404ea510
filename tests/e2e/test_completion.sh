#!/usr/bin/env bash
# The completions as a user meets them: an interactive bash (and zsh, when installed) in tmux,
# r40 on its PATH, Tab typed. Names with wildcard characters come back as they are and each
# once, and the line they make runs; a size with a colon and a DOS path complete past the colon.
source "$(dirname "$0")/lib.sh"
SRC=$(cd "$(dirname "$0")/../.." && pwd)
SHELL_PANE=sh

mkdir -p "$WORK/bin" "$WORK/comp/Prom"
ln -s "$R40_BIN" "$WORK/bin/r40"
cd "$WORK/comp"
head -c 256 /dev/zero > d.BIN
VELK=$SETUP "$R40_BIN" --import-bin d.BIN x1.R40 < /dev/null > /dev/null || fail "import x1.R40"
cp x1.R40 'x[12].R40'
cp x1.R40 Prom/BASE12.R40

pane() { tmux -L "$SOCK" capture-pane -p -t "$SHELL_PANE" 2>/dev/null; }
# The line the prompt is on: the last one that begins with the prompt.
prompt_line() { pane | grep '^> ' | tail -n 1; }
tab_on() {  # TEXT: a fresh line, TEXT typed, then Tab
  tmux -L "$SOCK" send-keys -t "$SHELL_PANE" C-u C-l
  sleep 0.2
  tmux -L "$SOCK" send-keys -t "$SHELL_PANE" -l "$1"
  tmux -L "$SOCK" send-keys -t "$SHELL_PANE" Tab
  sleep 0.5
}
expect_line() {  # TEXT: the prompt's line reads TEXT (trailing blanks aside)
  local i
  for i in $(seq 1 40); do
    [ "$(prompt_line | sed 's/ *$//')" = "> $1" ] && return 0
    sleep 0.05
  done
  fail "the line is [$(prompt_line)], expected [> $1]"
}

check_shell() {  # NAME BRACKET: BRACKET is how the shell takes a literal "x[" typed
  local name=$1 bracket=$2
  tab_on "r40 --info x"
  tmux -L "$SOCK" send-keys -t "$SHELL_PANE" Tab
  sleep 0.5
  local listing
  listing=$(pane | grep -v '^> ')
  [ "$(grep -o 'x1\.R40' <<< "$listing" | wc -l)" -eq 1 ] || fail "$name: x1.R40 not listed once: $listing"
  # (zsh lists it quoted, as it would insert it)
  [ "$(grep -oE 'x\\?\[12\\?\]\.R40' <<< "$listing" | wc -l)" -eq 1 ] || fail "$name: x[12].R40 not listed once: $listing"
  tab_on "r40 --info $bracket"
  expect_line 'r40 --info x\[12\].R40'
  # The line runs, and names the file it was completed to.
  tmux -L "$SOCK" send-keys -t "$SHELL_PANE" Enter
  local i
  for i in $(seq 1 40); do pane | grep -qF 'x[12].R40' && pane | grep -q 'PROM' && break; sleep 0.05; done
  pane | grep -qF 'x[12].R40' || fail "$name: the completed line did not run on x[12].R40"
  tab_on "r40 --import-bin d.BIN N.R40 07FF:"
  expect_line "r40 --import-bin d.BIN N.R40 07FF:4"
  tab_on 'r40 --info C:\\pro'
  expect_line 'r40 --info C:\\prom\\'
  tab_on 'r40 --info C:\\prom\\b'
  expect_line 'r40 --info C:\\prom\\bASE12.R40'
}

start_shell() {  # COMMAND...: an interactive shell in an 80x25 pane, in the folder of names
  tmux -L "$SOCK" kill-server > /dev/null 2>&1 || true
  SOCK="r40e2e-$$-$RANDOM"  # a new server: the old one may still be going away
  tmux -L "$SOCK" -f /dev/null new-session -d -s "$SHELL_PANE" -x 80 -y 25 -c "$WORK/comp" \
    env -i HOME="$WORK" TERM=tmux-256color LANG=C.UTF-8 PATH="$WORK/bin:/usr/bin:/bin" VELK="$SETUP" "$@"
  tmux -L "$SOCK" set-option -t "$SHELL_PANE" status off > /dev/null
}

start_shell bash --norc --noprofile -i
tmux -L "$SOCK" send-keys -t "$SHELL_PANE" -l "PS1='> '; source '$SRC/completion/r40.bash'"
tmux -L "$SOCK" send-keys -t "$SHELL_PANE" Enter
sleep 0.3
check_shell bash "x["

if command -v zsh > /dev/null; then
  mkdir -p "$WORK/zfunc"
  cp "$SRC/completion/_r40" "$WORK/zfunc/"
  start_shell zsh -f -i
  tmux -L "$SOCK" send-keys -t "$SHELL_PANE" -l "PS1='> '; fpath=('$WORK/zfunc' \$fpath); autoload -U compinit; compinit -u -D"
  tmux -L "$SOCK" send-keys -t "$SHELL_PANE" Enter
  sleep 0.8
  check_shell zsh "x\\["  # an unquoted [ opens a pattern in zsh
else
  echo "SKIP: zsh (not installed)"
fi
exit 0
