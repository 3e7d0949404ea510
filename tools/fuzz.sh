#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan, optimised) in build-fuzz and runs
# each for its share of a bounded time: tools/fuzz.sh [SECONDS] (default 60, split evenly
# among the targets), each from a corpus seeded with the test fixtures. Prints each target's
# final statistics (average_exec_per_sec: inputs a second) and exits non-zero on a crash; the
# crashing input is left in build-fuzz/crashes/ - add it to the fixtures of the tests that read
# such input as a regression case.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build=build-fuzz
targets=(codec_fuzz promfile_fuzz config_fuzz batch_fuzz keys_fuzz paths_fuzz binimport_fuzz plan_fuzz command_fuzz
         hexentry_fuzz)

# Seeds a target's corpus folder from the fixtures that fit its input.
seed() {
  local target=$1 corpus=$2 f i=0
  case $target in
    codec_fuzz | promfile_fuzz) cp tests/files/fixtures/* "$corpus"/ ;;
    config_fuzz)
      cp tests/setup/expected/R40.CFG "$corpus/r40"                      # even first byte: R40.CFG
      { printf '\001'; cat tests/setup/expected/VELK.CFG; } > "$corpus/velk" ;;  # odd: VELK.CFG
    batch_fuzz)
      # option byte (kOptions in fuzz/batch_fuzz.cpp), arguments, NUL, A.R40, NUL, B.BIN, NUL, C.CSV
      local plan=tests/plan/fixtures/FLEET.CSV
      for f in tests/batch/fixtures/*; do
        printf '\001A.R40\000' | cat - "$f" > "$corpus/info-$i"
        printf '\003A.R40\nA.R40\000' | cat - "$f" > "$corpus/diff-$i"
        printf '\004A.R40\nOUT.S19\000' | cat - "$f" > "$corpus/srec-$i"
        printf '\005A.R40\nOUT.BIN\000' | cat - "$f" > "$corpus/bin-$i"
        printf '\006A.R40\nOUT.HEX\000' | cat - "$f" > "$corpus/hex-$i"
        printf '\010A.R40\000' | cat - "$f" > "$corpus/csv-$i"
        { printf '\011A.R40\nC.CSV\nOUT.R40\000'; cat "$f"; printf '\000\000'; cat "$plan"; } > "$corpus/apply-$i"
        { printf '\012A.R40\nC.CSV\nOUT.R40\000'; cat "$f"; printf '\000\000'; cat "$plan"; } > "$corpus/replace-$i"
        printf '\014A.R40\000' | cat - "$f" > "$corpus/program-$i"
        { printf '\015A.R40\000'; cat "$f"; printf '\000'; head -c 8192 /dev/zero | tr '\0' '\377'; } > "$corpus/verify-$i"
        i=$((i + 1))
      done
      printf '\007B.BIN\nNEW.R40\000\000\001\002\003' > "$corpus/import"
      printf '\007B.BIN\nNEW.R40\n07FF:4\000\000\001\002\003' > "$corpus/import-nibbles"
      printf '\013VR412-15B\n12.5\n1FFF\nNEW.R40\000' > "$corpus/new"
      printf '\013vr412-40f\n25\n0fff\nNEW.R40\000' > "$corpus/new-lower"
      { printf '\016CHIP.R40\000\000'; head -c 8192 /dev/urandom; } > "$corpus/read-chip"
      printf '\054A.R40\000' | cat - tests/batch/fixtures/BASE7.R40 > "$corpus/program-unverified" ;;
    command_fuzz)
      printf '%s\000%s\000%s' 'prog -p {device} -w "{file}" '"'x y'"' a\ b "q\"{device}\\"' \
        '/tmp/r40-x/CHIP BIN' 'AT28C64;$(id)' > "$corpus/line" ;;
    hexentry_fuzz)
      # width and entry byte (bit 0: 4-bit cells; bits 1-2: F3, F5, F2), then terminal inputs
      printf '\000A5 5a' > "$corpus/search"
      printf '\000"Text\xe5"\xf0\xf0\xf6' > "$corpus/search-text"
      printf '\001F0F 1' > "$corpus/search-nibbles"
      printf '\x021f0g\xf6\xf2\x7f' > "$corpus/jump"
      printf '\003\x1b[C07FF' > "$corpus/jump-nibbles"
      printf '\x041F\x1bb' > "$corpus/page" ;;
    keys_fuzz) printf '\000\033\000\000\000\000[\000\000\000\000A\000\000\000\001\010\001\000\000' > "$corpus/esc" ;;
    paths_fuzz) printf 'BASE12.R40\n*.R40\nC:\\PROM\\..\\..\\BASE12.R40' > "$corpus/path" ;;
    binimport_fuzz) head -c 300 tests/batch/fixtures/BASE7.R40 > "$corpus/bytes" ;;
    # radio type byte (23: row 4, default spacing 12.5 kHz), then the plan
    plan_fuzz)
      for f in tests/plan/fixtures/*.CSV tests/batch/fixtures/*.CSV; do
        printf '\027' | cat - "$f" > "$corpus/$i-$(basename "$f")"
        i=$((i + 1))
      done ;;
  esac
}

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DR40_SANITIZE=ON -DR40_STATIC=OFF -DR40_FUZZ=ON \
  -DR40_TESTS=OFF -DR40_BENCH=OFF >/dev/null
cmake --build "$build" --target "${targets[@]}" -j"$(nproc)"

share=$(( seconds / ${#targets[@]} ))
(( share > 0 )) || share=1
mkdir -p "$build/crashes"
status=0
for target in "${targets[@]}"; do
  corpus="$build/corpus-$target"
  mkdir -p "$corpus"
  seed "$target" "$corpus"
  log="$build/$target.log"
  echo "== $target: $share s"
  # A batch run takes the program's signal handlers, SIGALRM among them, which libFuzzer's
  # per-input time-out needs: that target runs without it, and every run is bounded as a whole.
  per_input=10
  [ "$target" = batch_fuzz ] && per_input=0
  if ! timeout -s KILL $((share + 60)) "$build/$target" -max_total_time="$share" -max_len=4096 \
      -timeout="$per_input" -rss_limit_mb=512 -artifact_prefix="$build/crashes/$target-" \
      -print_final_stats=1 "$corpus" >"$log" 2>&1; then
    status=1
    tail -n 40 "$log"
  fi
  grep -E '^(Done|stat::)' "$log" || true
done
exit $status
