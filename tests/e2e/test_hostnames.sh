#!/usr/bin/env bash
# A save under the name offered writes the file that was loaded, by its name on the host in
# whatever case and length: a twin in another case, a long name beside its 8.3 form, a name of
# 246 characters, a name with blanks, a path of over 300 characters. Each time the file loaded
# gets the change and every other file stays byte for byte as it was.
source "$(dirname "$0")/lib.sh"

prom_file() {  # path comment
  printf '#1,RT1,1FFF,FF,2,A,001,1.63,,,,,S\r\n#2,2026-01-02,Kalle,%s\r\nS107000001020304EE\r\nS9030000FC\r\n' \
    "$2" > "$1"
}

# Types A5 into cell 0010 in the hex editor, then Filer, Spara, OK, a change note.
edit_and_save() {
  keys h
  wait_for "│Adress│  0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F │ ASCII            │"
  keys Down
  type_text a5
  wait_for "│ 0010 │ A5"
  keys Escape
  wait_for "HUVUDMENY"
  keys f
  wait_for "Filmeny"
  keys s
  wait_for "Filnamn"
  keys Enter
  wait_for "2026-12-23"
  screen | grep -qF "ÖVERSKRIVNINGSVARNING" && fail "the file's own save warned of an existing file"
  type_text "A5"
  keys Enter
  wait_gone "Sparar fil"
  wait_for "HUVUDMENY"
  keys a
  expect_exit 0
}

# The file got the change (its revision and note), the others are as they were.
expect_saved() {  # file, copies of the others as "file=copy" pairs
  local file=$1 pair
  grep -q '^#1,RT1,1FFF,FF,2,A,002,' "$file" || fail "$file was not saved"
  grep -qF ',A5' "$file" || fail "$file has no change note"
  shift
  for pair in "$@"; do
    cmp -s "${pair%%=*}" "${pair#*=}" || fail "${pair%%=*} was changed"
  done
}

# Twins: twin.r40 is chosen in the picker's comment list.
prom_file "$WORK/TWIN.R40" "Stora"
prom_file "$WORK/twin.r40" "lilla"
cp "$WORK/TWIN.R40" "$WORK/TWIN.orig"
start_r40
wait_for "Welcome to R40"
keys Enter
wait_for "HUVUDMENY"
keys f
wait_for "Filmeny"
keys h
wait_for "lilla"
screen | grep -F "lilla" | grep -qF "twin.r40" || fail "the list names twin.r40"
# The list starts on its last line; twin.r40 sorts after TWIN.R40.
keys Enter
wait_for "HUVUDMENY"
screen | head -1 | grep -qF "C:twin.R40;1 ║ lilla" || fail "twin.r40 loaded"
edit_and_save
expect_saved "$WORK/twin.r40" "$WORK/TWIN.R40=$WORK/TWIN.orig"
ls "$WORK" | grep -q '^\.' && fail "a temporary was left"

# A long name beside its 8.3 form, from the command line.
next_run
prom_file "$WORK/STATION_NORTH.R40" "Norra"
prom_file "$WORK/STATION_.R40" "Annan"
cp "$WORK/STATION_.R40" "$WORK/OTHER.orig"
start_r40 STATION_NORTH.R40
wait_for "Welcome to R40"
keys Enter
wait_for "HUVUDMENY"
screen | head -1 | grep -qF "C:STATION_.R40;1 ║ Norra" || fail "the top line shows the 8.3 form"
edit_and_save
expect_saved "$WORK/STATION_NORTH.R40" "$WORK/STATION_.R40=$WORK/OTHER.orig"

# 246 characters, and blanks.
for name in "$(printf 'N%.0s' $(seq 1 242)).R40" "my file.r40"; do
  next_run
  prom_file "$WORK/$name" "Lang"
  start_r40 "$name"
  wait_for "Welcome to R40"
  keys Enter
  wait_for "HUVUDMENY"
  edit_and_save
  expect_saved "$WORK/$name"
  [ "$(ls "$WORK" | grep -c 'R40$\|r40$')" = 1 ] || fail "another file was made: $(ls "$WORK")"
done

# A host path of over 300 characters on the command line.
next_run
deep="$WORK"
for i in 1 2 3 4; do deep="$deep/$(printf 'D%.0s' $(seq 1 70))$i"; done
mkdir -p "$deep"
prom_file "$deep/DEEP.R40" "Djup"
prom_file "$WORK/DEEP.R40" "Grunt"
cp "$WORK/DEEP.R40" "$WORK/DEEP.orig"
[ ${#deep} -gt 300 ] || fail "the path is not long enough"
start_r40 "$deep/DEEP.R40"
wait_for "Welcome to R40"
keys Enter
wait_for "HUVUDMENY"
edit_and_save
expect_saved "$deep/DEEP.R40" "$WORK/DEEP.R40=$WORK/DEEP.orig"
exit 0
