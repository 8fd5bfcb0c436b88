#!/usr/bin/env bash
# Fuzzes every reader with libFuzzer: RUNS executions per target (default 1,000,000), each input
# within 1 s and 256 MB, seeded from the test fixtures and the inputs in tests/fuzz/regressions.
# New inputs gather in build/fuzz/corpus/<target>; an input that finds a fault is written to
# build/fuzz/findings/ (keep it in tests/fuzz/regressions/<target>/ once the fault is fixed).
#
#   cmake --preset fuzz && cmake --build --preset fuzz && scripts/fuzz.sh [RUNS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-1000000}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_binary_plist fuzz_xml_plist fuzz_keyed_unarchiver fuzz_settings)

mkdir -p build/fuzz/findings
for target in "${targets[@]}"; do
  corpus=build/fuzz/corpus/$target
  mkdir -p "$corpus"
  cp -n tests/fixtures/archive/*.hvd tests/fixtures/hostile/*.hvd tests/fixtures/saved/*.hvd \
        resources/hvSettings.plist "$corpus"/
  extra=()
  [ -d "tests/fuzz/regressions/$target" ] && extra+=("tests/fuzz/regressions/$target")
  # A settings file holds a few hundred bytes, and each settings input is written, read, rewritten
  # and read again: inputs of up to 4 KB keep a million runs within half an hour.
  limits=()
  [ "$target" = fuzz_settings ] && limits+=(-max_len=4096)
  echo "== $target: $runs runs"
  TZ=UTC "build/fuzz/tests/fuzz/$target" -runs="$runs" -timeout=1 -malloc_limit_mb=256 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="build/fuzz/findings/$target-" \
      "${limits[@]}" "$corpus" "${extra[@]}"
done
