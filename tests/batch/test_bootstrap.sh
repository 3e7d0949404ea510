#!/usr/bin/env bash
# tools/bootstrap.sh against stand-ins for dpkg-query, id, sudo and apt-get: only what dpkg has
# installed counts (a package removed but not purged is missing), root installs what is
# missing, another user goes through sudo, and a user without either is told what to run.
source "$(dirname "$0")/lib.sh"
BOOTSTRAP="$HERE/../../tools/bootstrap.sh"
STUBS="$WORK/stubs"
mkdir -p "$STUBS"
for tool in env sed; do ln -s "$(command -v $tool)" "$STUBS/$tool"; done
# dpkg-query -W -f=FORMAT PKG: the status listed in $WORK/status, "installed" for the rest; a
# package listed as "unknown" is one dpkg never heard of.
cat > "$STUBS/dpkg-query" <<'EOF'
#!/bin/bash
pkg=${!#}
status=$(sed -n "s/^$pkg //p" "$STATUS_FILE")
[ "$status" = unknown ] && { echo "dpkg-query: no packages found matching $pkg" >&2; exit 1; }
printf '%s' "${status:-installed}"
EOF
printf '#!/bin/bash\necho "$STUB_UID"\n' > "$STUBS/id"
printf '#!/bin/bash\necho "apt-get $*" >> "$CALLS"\n' > "$STUBS/apt-get"
printf '#!/bin/bash\necho "sudo" >> "$CALLS"\nexec "$@"\n' > "$WORK/sudo"
chmod +x "$STUBS"/* "$WORK/sudo"
export STATUS_FILE="$WORK/status" CALLS="$WORK/calls"

bootstrap() {  # UID SET: RC, and $OUT, $ERR and $CALLS hold what it did
  : > "$CALLS"
  STUB_UID=$1 PATH="$STUBS" /bin/bash "$BOOTSTRAP" "$2" > "$OUT" 2> "$ERR"
  RC=$?
}

# A user without root or sudo: told, not installed, exit 1. A removed package counts as missing.
printf 'cmake config-files\nlibncurses-dev unknown\nlibgtest-dev not-installed\n' > "$STATUS_FILE"
bootstrap 1000 build
[ "$RC" = 1 ] || fail "exit code $RC without root or sudo"
grep -qx "missing: cmake libncurses-dev" "$OUT" || fail "no 'missing:' line"
grep -qx "run as root: apt-get install -y cmake libncurses-dev" "$OUT" || fail "no 'run as root:' line"
[ ! -s "$CALLS" ] || fail "ran: $(cat "$CALLS")"
[ ! -s "$ERR" ] || fail "complained: $(cat "$ERR")"

# The test set asks for more than the build set.
bootstrap 1000 test
grep -qx "missing: cmake libncurses-dev libgtest-dev" "$OUT" && [ "$RC" = 1 ] || fail "the test set: $(cat "$OUT")"

# Root installs only what is missing.
bootstrap 0 build
[ "$RC" = 0 ] || fail "exit code $RC as root"
[ "$(cat "$CALLS")" = "apt-get update -qq
apt-get install -y -qq cmake libncurses-dev" ] || fail "as root ran: $(cat "$CALLS")"

# Another user with sudo goes through it.
ln -s "$WORK/sudo" "$STUBS/sudo"
bootstrap 1000 build
[ "$RC" = 0 ] && grep -qx sudo "$CALLS" && grep -q "apt-get install -y -qq cmake libncurses-dev" "$CALLS" \
  || fail "with sudo: rc $RC, ran: $(cat "$CALLS")"

# Nothing missing: nothing run, whoever asks.
: > "$STATUS_FILE"
bootstrap 1000 test
[ "$RC" = 0 ] && [ ! -s "$CALLS" ] && [ ! -s "$OUT" ] || fail "with nothing missing: rc $RC, $(cat "$OUT" "$CALLS")"

bootstrap 0 nonsense
[ "$RC" = 2 ] || fail "an unknown set: exit code $RC"
exit 0
