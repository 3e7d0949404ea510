#!/usr/bin/env bash
# Start-up and the terminal under faults: host names in UTF-8 on the command line and in the
# environment, names code page 437 cannot hold, a SOURCE_DATE_EPOCH that is no date, a terminal
# that cannot place the cursor, a terminal that goes away without SIGHUP, and the signals that
# end the program (the terminal restored) or are ignored.
source "$(dirname "$0")/lib.sh"
HERE="$(cd "$(dirname "$0")" && pwd)"
REAL_BIN=$R40_BIN

# --- a UTF-8 file name on the command line ---
mkdir "$WORK/prom"
cp "$HERE/fixtures/BASE12.R40" "$WORK/prom/åäö.R40"
start_r40 "$WORK/prom/åäö.R40"
wait_for "Welcome to R40"
keys Enter
wait_for "HUVUDMENY"
screen | head -1 | grep -qF "åäö.R40;1 ║ Bas 12 Göteborg, kanalplan 1" || fail "the file named in UTF-8 was not loaded"
keys M-x
expect_exit 0

# --- a drive folder and the setup folder named with å ä ö ---
next_run
mkdir "$WORK/Mappen för åäö" "$WORK/inställningar"
cp "$SETUP/R40.CFG" "$WORK/inställningar/"
cp "$HERE/fixtures/BASE12.R40" "$WORK/Mappen för åäö/BASE12.R40"
export VELK_C="$WORK/Mappen för åäö" VELK="$WORK/inställningar"
# The date comes from the clock when SOURCE_DATE_EPOCH is no date; the warning goes to stderr.
printf '#!/bin/sh\nexport SOURCE_DATE_EPOCH=99999999999999\nexec %q "$@" 2>%q\n' \
  "$REAL_BIN" "$WORK/stderr" > "$WORK/wrapped"
chmod +x "$WORK/wrapped"
R40_BIN="$WORK/wrapped"
start_r40 BASE12.R40
wait_for "Welcome to R40"
keys Enter
wait_for "HUVUDMENY"
screen | head -1 | grep -qF "C:BASE12.R40;1 ║ Bas 12 Göteborg" || fail "the file on C: was not loaded"
keys f
wait_for "Filmeny"
keys s
wait_for "Filnamn: BASE12"
keys o
wait_gone "Filmeny"
wait_for "HUVUDMENY"
keys M-x
expect_exit 0
R40_BIN=$REAL_BIN
unset VELK_C VELK
[ "$(ls -A "$WORK/Mappen för åäö")" = BASE12.R40 ] || fail "beside the saved file: $(ls -A "$WORK/Mappen för åäö")"
cmp -s <(head -1 "$WORK/Mappen för åäö/BASE12.R40") <(head -1 "$HERE/fixtures/BASE12.R40") || fail "saved header"
log="$WORK/inställningar/HISTORY.LOG"
[ -f "$log" ] || fail "no history log in the setup folder: $(ls -A "$WORK")"
grep -qE '^[0-9]{4}-[0-9]{2}-[0-9]{2}  C:BASE12.R40;1' "$log" || fail "history line: $(cat "$log")"
grep -q '\*' "$log" && fail "a date that did not fit: $(cat "$log")"
grep -qF "r40: warning: SOURCE_DATE_EPOCH=99999999999999 is not a date; the system clock is used" "$WORK/stderr" ||
  fail "no warning: $(cat "$WORK/stderr")"

# --- refused before the screen starts: exit 2 with one line ---
refused() {  # expected line, then the environment and command for a terminal of its own
  local want=$1 out code
  shift
  out=$(cd "$WORK" && env "$@" script -qec "$(printf '%q ' "$REAL_BIN" "${ARGS[@]}")" /dev/null 2>&1)
  code=$?
  [ "$code" = 2 ] || fail "$*: exit code $code, expected 2 ($out)"
  [ "$(printf '%s' "$out" | tr -d '\r')" = "$want" ] || fail "$*: said: $out"
}
ARGS=("日本.R40")
refused 'r40: "日本.R40": the name holds characters that code page 437 cannot hold' TERM=xterm
ARGS=()
refused 'r40: VELK_D=/srv/€: the name holds characters that code page 437 cannot hold' TERM=xterm VELK_D=/srv/€
refused 'r40: the terminal (TERM=dumb) cannot place the cursor; a full-screen terminal is needed' TERM=dumb

# --- a terminal that goes away without SIGHUP is a hang-up: exit 129, no spinning ---
if command -v python3 >/dev/null; then
  code=$(python3 - "$REAL_BIN" "$WORK" <<'EOF'
import fcntl, os, select, struct, subprocess, sys, termios, time
binary, work = sys.argv[1], sys.argv[2]
master, slave = os.openpty()
fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8")
# A new session without a controlling terminal: closing the master sends no SIGHUP.
p = subprocess.Popen([binary], stdin=slave, stdout=slave, stderr=slave, cwd=work, env=env,
                     start_new_session=True)
os.close(slave)
seen, deadline = b"", time.time() + 10
while b"Welcome" not in seen and time.time() < deadline:
    if select.select([master], [], [], 0.1)[0]:
        seen += os.read(master, 65536)
os.close(master)
try:
    print(p.wait(timeout=5))
except subprocess.TimeoutExpired:
    p.kill()
    print("still running")
EOF
)
  [ "$code" = 129 ] || fail "lost terminal: $code"
else
  echo "python3 missing: lost terminal not checked"
fi

# --- signals: these end the program with the terminal restored; SIGPIPE is ignored ---
for sig in USR1 USR2 ALRM QUIT PIPE; do
  next_run
  start_r40
  wait_for "Welcome to R40"
  keys Enter
  wait_for "HUVUDMENY"
  shell=$(tmux -L "$SOCK" display -p -t t '#{pane_pid}')
  pid=$(pgrep -P "$shell" | head -1)
  kill -"$sig" "$pid"
  if [ "$sig" = PIPE ]; then
    sleep 0.3
    keys f
    wait_for "Filmeny"
    keys Escape
    wait_gone "Filmeny"
    keys M-x
    expect_exit 0
  else
    expect_exit $((128 + $(kill -l "$sig")))
  fi
  flags=$(tmux -L "$SOCK" display -p -t t '#{alternate_on} #{cursor_flag} #{keypad_flag}')
  [ "$flags" = "0 1 0" ] || fail "$sig: terminal left as: alternate, cursor, keypad = $flags"
done
exit 0
