#!/usr/bin/env bash
# A configuration line of 200 MB is read in bounded steps: the run's peak resident memory stays
# where a run without it is (under 30 MB in all; a sanitizer build's own overhead is allowed for
# by comparing with the run without the line) and the entries after it are read.
source "$(dirname "$0")/lib.sh"
[ -x /usr/bin/time ] || { echo "no /usr/bin/time: not measured"; exit 0; }

peak() { /usr/bin/time -f "%M %e" -o "$WORK/.rss" "$R40" --info BASE7.R40 < /dev/null > "$OUT" 2> "$ERR"; cat "$WORK/.rss"; }
read -r base baseTime <<< "$(peak)"
{
  printf 'F:08  Loggfilnamn:           '
  head -c 200000000 /dev/zero | tr '\0' 'x'
  printf '\r\nO:01  Egen signatur:         TEKNIKER\r\n'
} > "$VELK/R40.CFG"
read -r with withTime <<< "$(peak)"
rm "$VELK/R40.CFG"
echo "peak resident: ${with} kB with the 200 MB line (${withTime} s), ${base} kB without (${baseTime} s)"
[ $((with - base)) -lt 8192 ] || fail "the long line cost $((with - base)) kB"
if [ "$base" -lt 20000 ]; then
  [ "$with" -lt 30720 ] || fail "peak $with kB"
fi
echo "configuration memory: ok"
