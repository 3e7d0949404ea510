#!/usr/bin/env bash
# The bash completion: every option that --help lists, and per option the files it takes (by
# extension, in either case) and folders; completed in a plain bash without bash-completion.
source "$(dirname "$0")/lib.sh"
SCRIPT="$HERE/../../completion/r40.bash"

mkdir -p comp/PROM comp/Sub && cd comp
touch A.R40 b.r40 c.S19 d.s28 e.S37 f.MOT g.hex h.TEK i.mos J.BIN k.bin l.csv m.txt noext PROM/x.r40

# Prints the completions of the words given, the last one being completed, one per line, sorted.
# The words are split as bash splits them for a completion function: also after each ':' (a
# word of its own), unless the word is quoted.
HARNESS=$(cat <<'EOF'
source "$0"
COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}; COMP_WORDS=()
for w in "$@"; do
  if [[ $w == *:* && $w != [\"\']* ]]; then
    while [[ $w == *:* ]]; do
      [ -n "${w%%:*}" ] && COMP_WORDS+=("${w%%:*}")
      COMP_WORDS+=(":"); w=${w#*:}
    done
    [ -n "$w" ] && COMP_WORDS+=("$w")
  else
    COMP_WORDS+=("$w")
  fi
done
COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))
COMPREPLY=(); _r40; printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort
EOF
)
complete_words() { bash --norc --noprofile -c "$HARNESS" "$SCRIPT" "$@"; }
expect_completion() {  # WORDS... :: EXPECTED (blank-separated)
  local words=() got want
  while [ "$1" != "::" ]; do words+=("$1"); shift; done
  shift
  got=$(complete_words "${words[@]}" | tr '\n' ' ' | sed 's/ $//')
  want=$(set -f; printf '%s\n' $* | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
  [ "$got" = "$want" ] || fail "completing '${words[*]}': got [$got], want [$want]"
}

# Every option of the usage text, and no other.
"$R40" --help < /dev/null > "$OUT"
options=$(grep -o -- ' --[a-z-]*' "$OUT" | sort -u | tr -d ' ')
expect_completion r40 -- :: $(printf '%s ' $options)
expect_completion r40 --ex :: --export-bin --export-csv --export-hex --export-srec

prom="A.R40 b.r40 c.S19 d.s28 e.S37 f.MOT g.hex h.TEK i.mos"
expect_completion r40 "" :: PROM Sub $prom
for option in --plan --info --check; do
  expect_completion r40 $option A.R40 "" :: PROM Sub $prom
done
expect_completion r40 --diff "" :: PROM Sub $prom
expect_completion r40 --diff A.R40 b.r40 "" ::
expect_completion r40 --export-srec "" :: PROM Sub $prom
expect_completion r40 --export-srec A.R40 "" :: PROM Sub A.R40 b.r40 c.S19 f.MOT
expect_completion r40 --export-bin A.R40 "" :: PROM Sub J.BIN k.bin
expect_completion r40 --export-bin A.R40 X.BIN "" ::
expect_completion r40 --import-bin "" :: PROM Sub J.BIN k.bin
expect_completion r40 --import-bin J.BIN "" :: PROM Sub A.R40 b.r40
expect_completion r40 --import-bin J.BIN A.R40 "" :: 00FF:4 01FF:4 03FF:4 07FF:4 00FF 01FF 03FF 07FF 0FFF 1FFF 3FFF 7FFF FFFF
expect_completion r40 --import-bin J.BIN A.R40 3f :: 3FFF
expect_completion r40 --export-hex A.R40 "" :: PROM Sub g.hex
expect_completion r40 --export-csv "" :: PROM Sub $prom
expect_completion r40 --apply-csv A.R40 "" :: PROM Sub l.csv
expect_completion r40 --replace-csv A.R40 l.csv "" :: PROM Sub A.R40 b.r40
expect_completion r40 --new vr412-15 :: VR412-15A VR412-15B
expect_completion r40 --new VR412-15B "" :: 25 15 12.5 10 5
expect_completion r40 --new VR412-15B 25 "" :: 1FFF 3FFF 7FFF FFFF
expect_completion r40 --new VR412-15B 25 1FFF "" :: PROM Sub A.R40 b.r40
expect_completion r40 --program "" :: PROM Sub $prom
expect_completion r40 --verify A.R40 "" ::
expect_completion r40 --read-chip "" :: PROM Sub A.R40 b.r40
expect_completion r40 --info PROM/ :: PROM/x.r40
expect_completion r40 --help "" ::

# A value with a colon: bash replaces what follows the colon, so that is what comes back.
expect_completion r40 --import-bin J.BIN A.R40 07FF: :: 4
expect_completion r40 --import-bin J.BIN A.R40 07ff:4 :: 4
expect_completion r40 --import-bin J.BIN A.R40 07 :: 07FF 07FF:4

# Names with blanks and wildcard characters are offered as they are, each once.
mkdir ../wild && cd ../wild
touch 'x[12].R40' x1.R40 x2.R40 'a*b.R40' 'q?.r40' 'my file.R40'
expect_completion r40 --info x :: 'x[12].R40' x1.R40 x2.R40
expect_completion r40 --info 'x[' :: 'x[12].R40'
expect_completion r40 --info a :: 'a*b.R40'
expect_completion r40 --info 'q?' :: 'q?.r40'
[ "$(complete_words r40 --info my)" = "my file.R40" ] || fail "a name with a blank: $(complete_words r40 --info my)"
[ "$(complete_words r40 --info 'my\ f')" = "my file.R40" ] || fail "a typed blank: $(complete_words r40 --info 'my\ f')"

# DOS paths on the drives, names found regardless of case; bash replaces what follows the colon.
mkdir -p Prom/Sub ../drive_d && touch Prom/BASE12.R40 Prom/other.r40 Prom/notes.txt ../drive_d/D1.R40
expect_completion r40 --info 'C:\\pr' :: '\prom\'  # as typed, then as the host spells it
expect_completion r40 --info 'C:\\PROM\\' :: '\PROM\BASE12.R40' '\PROM\other.r40' '\PROM\Sub\'
expect_completion r40 --info 'C:\\prom\\b' :: '\prom\bASE12.R40'
expect_completion r40 --info "'C:\\prom\\o" :: 'C:\prom\other.r40'  # quoted: all of it is replaced
VELK_D=$PWD/../drive_d expect_completion r40 --info 'd:\\' :: '\D1.R40'
expect_completion r40 --info 'E:\\' ::  # a drive without a folder
exit 0
