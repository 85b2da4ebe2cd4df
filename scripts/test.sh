#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds, and runs every
# test: the test suite in a plain build, the Debian packages built and
# checked, the unit tests in a release build (-O3 warns of more), the
# suite under AddressSanitizer and UndefinedBehaviorSanitizer, the Windows
# build's tests under Wine, and each fuzz target for a short, bounded time.
# VORLANX_JOBS sets the number of build and test jobs (default: one per
# processor).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
vorlanx_install_deps

jobs=${VORLANX_JOBS:-$(nproc)}
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

echo "== formatting (.clang-format)"
scripts/check_format.sh

echo "== plain build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLANX_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" -LE package

echo "== the Debian packages, from a build without the tests"
VORLANX_JOBS=$jobs ctest --test-dir build --output-on-failure -L package

echo "== release build (-O3, where GCC warns of more than at -O2)"
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORLANX_WERROR=ON >/dev/null
cmake --build build-release -j "$jobs"
ctest --test-dir build-release --output-on-failure -j "$jobs" -L unit

echo "== AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORLANX_SANITIZE=ON -DVORLANX_WERROR=ON >/dev/null
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== Windows: the cross build and its tests under Wine"
VORLANX_JOBS=$jobs scripts/windows_tests.sh

echo "== fuzz targets (bounded runs)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVORLANX_FUZZ=ON -DVORLANX_WERROR=ON >/dev/null
cmake --build build-fuzz -j "$jobs"
# The targets are the executables; their corpus folders share the suffix.
targets=()
for t in build-fuzz/*_fuzz; do [ -f "$t" ] && [ -x "$t" ] && targets+=("$t"); done
[ ${#targets[@]} -gt 0 ] || { echo "fuzz: no fuzz target was built" >&2; exit 1; }
for target in "${targets[@]}"; do
  name=$(basename "$target")
  corpus="build-fuzz/corpus-$name"
  mkdir -p "$corpus"
  # The sample archives seed the recognition targets; the corpus comes
  # first, since libFuzzer writes what it finds into its first directory.
  seeds=()
  case "$name" in
    identify_fuzz | stamp_fuzz | members_fuzz) seeds=(tests/data/recognition) ;;
  esac
  echo "-- $name"
  "$target" -max_total_time="${VORLANX_FUZZ_SECONDS:-20}" -timeout=5 -rss_limit_mb=2048 \
    -print_final_stats=0 "$corpus" "${seeds[@]}" 2>&1 | tail -n 2
done
echo "fuzz: all targets ran without a crash"
