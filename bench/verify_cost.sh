#!/usr/bin/env bash
# What the checks of each conversion cost in DOSBox: the interpreter's and
# the tools' time per archive, with the stand-in archiver that really
# stores files (tests/data/e2e/fakearc.c, FAKEARC.COM of the build) as
# PKUNZIP and ARJ, for N stored ZIP archives of one small file each, every
# tenth of which lists a CRC its member does not have (the member check
# moves it into ERROR). Each N runs with [batch] verify = yes and = no; the
# time of a batch of one archive (DOSBox starting and ending) is taken off.
#
#   bench/verify_cost.sh [BUILD_DIR] [N...]      (default: build 100 5000)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(100 5000)
drop="$PWD/$build/vorlanx-drop"
stand_in="$PWD/$build/tests/FAKEARC.COM"
[ -x "$drop" ] && [ -f "$stand_in" ] || { echo "no $drop or $stand_in: build first" >&2; exit 1; }
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

work=$(mktemp -d /tmp/vorlanx-verify-cost-XXXXXX)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT

# The stand-in as NAME.EXE: its .COM image behind an MZ header (see
# tests/e2e_drive.h, AsExe).
python3 - "$stand_in" "$work/ARC.EXE" <<'PY'
import struct, sys
com = open(sys.argv[1], 'rb').read()
size = 32 + len(com)
words = [0x5A4D, size % 512, (size + 511) // 512, 0, 2, 0x1000, 0xFFFF, 0xFFF0, 0xFFFE, 0,
         0x100, 0xFFF0, 28, 0]
open(sys.argv[2], 'wb').write(b''.join(struct.pack('<H', w) for w in words) + bytes(4) + com)
PY

# N stored ZIP archives IN/A<i>.ZIP, one file each; every tenth's central
# directory gives its member a wrong CRC.
archives() {  # DIR N
  python3 - "$1" "$2" <<'PY'
import struct, sys, zlib
folder, n = sys.argv[1], int(sys.argv[2])
for i in range(n):
    data = ('archive %d\r\n' % i).encode()
    crc = zlib.crc32(data)
    name = b'A.TXT'
    local = struct.pack('<IHHHHHIIIHH', 0x04034B50, 20, 0, 0, 0, 0, crc, len(data), len(data),
                        len(name), 0) + name + data
    listed = crc ^ 1 if i % 10 == 9 else crc
    central = struct.pack('<IHHHHHHIIIHHHHHII', 0x02014B50, 20, 20, 0, 0, 0, 0, listed,
                          len(data), len(data), len(name), 0, 0, 0, 0, 0, 0) + name
    end = struct.pack('<IHHHHIIH', 0x06054B50, 0, 0, 1, 1, len(central), len(local), 0)
    open('%s/A%d.ZIP' % (folder, i), 'wb').write(local + central + end)
PY
}

run() {  # N VERIFY -> seconds
  local n=$1 verify=$2
  drive="$work/drive-$n-$verify"
  rm -rf "$drive"
  mkdir -p "$drive/IN" "$drive/ARC" "$work/cfg/vorlanx"
  printf '[drives]\nC = %s\n[dos]\npath = C:\\ARC\n[runner]\nprogram = %s\n[batch]\nverify = %s\n' \
    "$drive" "$work/timed-dosbox" "$verify" > "$work/cfg/vorlanx/platform.ini"
  printf 'ARJ ARCHIVE\r\nCONVERT PKZIP2\r\n' > "$drive/VORLANX.CFG"
  cp "$work/ARC.EXE" "$drive/ARC/PKUNZIP.EXE"
  cp "$work/ARC.EXE" "$drive/ARC/ARJ.EXE"
  archives "$drive/IN" "$n"
  rm -f "$work/times"
  (cd "$drive" && XDG_CONFIG_HOME="$work/cfg" "$drop" --wait IN/*.ZIP >"$work/out" 2>&1 || true)
  rm -rf "$drive"
  awk 'NR == 1 { a = $1 } NR == 2 { b = $1 } END { print b - a }' "$work/times"
}

dosbox=$(command -v dosbox) || { echo "no dosbox on the PATH" >&2; exit 1; }
printf '#!/bin/sh\ndate +%%s.%%N >> "%s/times"\n"%s" "$@"\nstatus=$?\ndate +%%s.%%N >> "%s/times"\nexit $status\n' \
  "$work" "$dosbox" "$work" > "$work/timed-dosbox"
chmod +x "$work/timed-dosbox"

base_on=$(run 1 yes)
base_off=$(run 1 no)
printf 'DOSBox with a batch of one archive: %.2f s (checks on), %.2f s (off)\n' "$base_on" "$base_off"
printf '%8s %14s %14s %8s   (ms per archive, 10 %% failing)\n' archives "checks on" "checks off" ratio
for n in "${counts[@]}"; do
  on=$(run "$n" yes)
  off=$(run "$n" no)
  awk -v n="$n" -v on="$on" -v off="$off" -v bon="$base_on" -v boff="$base_off" \
    'BEGIN { a = (on - bon) * 1000 / (n - 1); b = (off - boff) * 1000 / (n - 1);
             printf "%8d %14.2f %14.2f %8.2f\n", n, a, b, (b > 0 ? a / b : 0) }'
done
