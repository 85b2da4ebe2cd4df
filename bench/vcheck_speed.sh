#!/usr/bin/env bash
# What the check tool (VCHECK.COM) costs in DOSBox at cycles=max: MANIFEST
# and COMPARE of one file of 4 MiB (the CRC-32's speed) and of 2,000 files
# of 1 KiB in 20 folders (the cost of each file), and MEMBERS with the
# largest members file it takes (65,535 members: its bitmap of 8 KiB). The
# time of an empty batch (DOSBox starting and ending) is taken off.
#
#   bench/vcheck_speed.sh [BUILD_DIR]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
tool="$PWD/$build/dos/VCHECK.COM"
[ -f "$tool" ] || { echo "no $tool: build first" >&2; exit 1; }
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

work=$(mktemp -d /tmp/vorlanx-vcheck-speed-XXXXXX)
trap 'rm -rf "$work"' EXIT
drive="$work/C"
mkdir -p "$drive/BIG" "$drive/MANY" "$drive/EMPTY"
cp "$tool" "$drive/VCHECK.COM"
head -c $((4 * 1024 * 1024)) /dev/urandom > "$drive/BIG/BIG.BIN"
for d in $(seq 1 20); do
  mkdir -p "$drive/MANY/D$d"
  for f in $(seq 1 100); do head -c 1024 /dev/urandom > "$drive/MANY/D$d/F$f.BIN"; done
done
# 65,535 members of size 0 and CRC 0: sorted, as all are equal.
{ printf 'VCM1\xff\xff\x00\x00'; head -c $((65535 * 8)) /dev/zero; } > "$drive/MAX.BIN"

# run LINE...: seconds DOSBox takes for a batch of these lines.
run() {
  printf '@ECHO OFF\r\n' > "$drive/RUN.BAT"
  for line in "$@"; do printf '%s\r\n' "$line" >> "$drive/RUN.BAT"; done
  local start end
  start=$(date +%s.%N)
  timeout 600 dosbox -conf /dev/null -noautoexec -c "CONFIG -set cpu cycles=max" \
    -c "MOUNT C \"$drive\"" -c "C:" -c "CALL RUN.BAT" -c "EXIT" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

empty=$(run "REM")
measure() {  # WHAT LINE...
  local what=$1; shift
  local t
  t=$(run "$@")
  printf '%-44s %6.2f s\n' "$what" "$(echo "$t - $empty" | bc)"
}
echo "DOSBox start and end: $empty s (taken off below)"
measure "MANIFEST, 1 file of 4 MiB" "VCHECK MANIFEST C:\\BIG C:\\BIG.TXT"
measure "COMPARE, 1 file of 4 MiB" "VCHECK COMPARE C:\\BIG C:\\BIG.TXT C:\\R.TXT"
measure "MANIFEST, 2,000 files of 1 KiB" "VCHECK MANIFEST C:\\MANY C:\\MANY.TXT"
measure "COMPARE, 2,000 files of 1 KiB" "VCHECK COMPARE C:\\MANY C:\\MANY.TXT C:\\R.TXT"
measure "MEMBERS, 65,535 members, empty folder" "VCHECK MEMBERS C:\\EMPTY C:\\MAX.BIN C:\\M.TXT"
echo "MEMBERS report: $(tr -d '\r' < "$drive/M.TXT")"
echo "COMPARE report: $(tr -d '\r' < "$drive/R.TXT")"
echo "VCHECK.COM: $(stat -c %s "$tool") bytes"
