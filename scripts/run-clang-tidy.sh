#!/usr/bin/env bash
# Runs clang-tidy (the checks in .clang-tidy) over every source file in src/, with the compile
# commands of a configured build (default: the sanitize preset's), on all cores. Fails on any
# finding. Usage: scripts/run-clang-tidy.sh [BUILD_DIR] [FILE_REGEX...]
# e.g. scripts/run-clang-tidy.sh build/sanitize 'src/model/' to check one folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

build="${1:-build/sanitize}"
shift || true
if [ ! -f "$build/compile_commands.json" ]; then
  echo "No $build/compile_commands.json: configure first (cmake --preset sanitize)." >&2
  exit 2
fi

runner="$(command -v run-clang-tidy-14 || command -v run-clang-tidy || true)"
if [ -z "$runner" ]; then
  echo "run-clang-tidy not found: run scripts/install-deps.sh." >&2
  exit 2
fi
tidy="$(command -v clang-tidy-14 || command -v clang-tidy)"

# Only our own sources (not the build's generated moc files); headers of src/ are checked as
# they are included.
if [ $# -eq 0 ]; then set -- "^$root/src/"; else set -- "${@/#/$root/}"; fi
"$runner" -clang-tidy-binary "$tidy" -p "$build" -j "$(nproc)" -quiet \
  -header-filter "^$root/src/" "$@"
