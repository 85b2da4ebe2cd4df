#!/usr/bin/env bash
# The Windows build, cross-compiled with MinGW-w64, and its tests run under
# Wine: configures build-win, builds it, makes the Wine prefix once (in the
# build folder, away from the user's own) and runs the tests. Skipped, with
# a note, when the cross compiler or Wine is missing. VORLANX_JOBS sets the
# number of build jobs.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null || ! command -v wine >/dev/null; then
  echo "windows: skipped (needs g++-mingw-w64-x86-64-posix and wine)"
  exit 0
fi
jobs=${VORLANX_JOBS:-$(nproc)}
build=build-win
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DVORLANX_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs"

export WINEPREFIX="$PWD/$build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "-- making the Wine prefix $WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w || true
fi
ctest --test-dir "$build" --output-on-failure -j "$jobs"
