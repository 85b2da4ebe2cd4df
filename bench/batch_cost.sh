#!/usr/bin/env bash
# What the batch itself costs in DOSBox: the interpreter's time per archive,
# with stand-in DOS programs that exit at once (built from the end-to-end
# tests' fake.asm), for N archives that all convert, N of which every tenth
# is an LZH archive whose extraction fails, and N whose extraction all
# fails (so every archive's lines end in a jump to its label). The time of
# a batch of one archive (DOSBox starting and ending) is taken off; DOSBox
# is timed alone, from its start to its end.
#
#   bench/batch_cost.sh [BUILD_DIR] [N...]      (default: build 100 1000 5000)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(100 1000 5000)
drop="$PWD/$build/vorlanx-drop"
[ -x "$drop" ] || { echo "no $drop: build first" >&2; exit 1; }
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

work=$(mktemp -d /tmp/vorlanx-batch-cost-XXXXXX)
trap 'rm -rf "$work"' EXIT

# A stand-in program: fake.asm's .COM image behind a 32-byte MZ header, as
# an .EXE must begin (the header's fields: last page bytes, pages, no
# relocations, 2 header paragraphs, memory, SS:SP, IP 100h, CS, table).
fake() {  # NAME CODE [DEFINE...] -> ARC/NAME.EXE
  local name=$1 code=$2; shift 2
  local image="$work/$name.img" defines=()
  for d in "$@"; do defines+=("-D$d"); done
  nasm -f bin "-DNAME='$name'" "-DCODE=$code" "${defines[@]}" -o "$image" \
    tests/data/e2e/fake.asm
  local size=$(( $(stat -c %s "$image") + 32 ))
  le16() { printf "\\x$(printf %02x $(( $1 & 255 )))\\x$(printf %02x $(( ($1 >> 8) & 255 )))"; }
  {
    printf 'MZ'; le16 $(( size % 512 )); le16 $(( (size + 511) / 512 )); le16 0; le16 2
    le16 4096; le16 65535; le16 65520; le16 65534; le16 0; le16 256; le16 65520; le16 28; le16 0
    printf '\0\0\0\0'
    cat "$image"
  } > "$drive/ARC/$name.EXE"
}

# One drive per run: N archives to ARJ, ZIP archives whose extraction ends
# with exit code UNZIP_CODE; with TENTH=1 every tenth an LZH archive whose
# extraction fails.
run() {  # N UNZIP_CODE TENTH -> seconds
  local n=$1 unzip=$2 tenth=$3
  drive="$work/drive-$n-$unzip-$tenth"
  rm -rf "$drive"
  mkdir -p "$drive/IN" "$drive/ARC" "$work/cfg/vorlanx"
  printf '[drives]\nC = %s\n[dos]\npath = C:\\ARC\n[runner]\nprogram = %s\n' "$drive" \
    "$work/timed-dosbox" > "$work/cfg/vorlanx/platform.ini"
  printf 'ARJ ARCHIVE\r\nCONVERT PKZIP2 LHA\r\n' > "$drive/VORLANX.CFG"
  fake PKUNZIP "$unzip"
  fake LHA 1
  fake ARJ 0 MAKE=6 "MAKEEXT='.ARJ'"
  local files=()
  for ((i = 0; i < n; i++)); do
    if [ "$tenth" = 1 ] && [ $((i % 10)) = 9 ]; then
      cp tests/data/recognition/SAMPLE.LZH "$drive/IN/A$i.LZH"
      files+=("IN/A$i.LZH")
      continue
    fi
    printf 'PK\003\004\024\000\000\000' > "$drive/IN/A$i.ZIP"
    head -c 30 /dev/zero >> "$drive/IN/A$i.ZIP"
    files+=("IN/A$i.ZIP")
  done
  rm -f "$work/times"
  (cd "$drive" && XDG_CONFIG_HOME="$work/cfg" "$drop" --wait "${files[@]}" >/dev/null 2>&1 || true)
  rm -rf "$drive"
  awk 'NR == 1 { a = $1 } NR == 2 { b = $1 } END { print b - a }' "$work/times"
}

# DOSBox as the drop starts it, timed from its start to its end: the drop's
# --wait looks for the end only every quarter of a second.
dosbox=$(command -v dosbox) || { echo "no dosbox on the PATH" >&2; exit 1; }
printf '#!/bin/sh\ndate +%%s.%%N >> "%s/times"\n"%s" "$@"\nstatus=$?\ndate +%%s.%%N >> "%s/times"\nexit $status\n' \
  "$work" "$dosbox" "$work" > "$work/timed-dosbox"
chmod +x "$work/timed-dosbox"

# The median of 3 runs for batches of up to 1,000 archives, one run for
# larger ones: on a shared machine a short batch's time per archive
# carries the others' load.
timed() {  # N UNZIP_CODE TENTH -> seconds
  local times=() i repeats=1
  [ "$1" -le 1000 ] && repeats=3
  for ((i = 0; i < repeats; i++)); do times+=("$(run "$@")"); done
  printf '%s\n' "${times[@]}" | sort -g | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'
}

# A drop with nothing to convert starts no DOSBox: the time of one archive
# stands for DOSBox's start and end, and the others are counted beyond it.
base_ok=$(timed 1 0 0)
base_bad=$(timed 1 1 0)
printf 'DOSBox with a batch of one archive: %.2f s\n' "$base_ok"
printf '%8s %14s %14s %14s   (ms per archive)\n' archives "all convert" "10 % fail" "all fail"
for n in "${counts[@]}"; do
  ok=$(timed "$n" 0 0)
  tenth=$(timed "$n" 0 1)
  bad=$(timed "$n" 1 0)
  awk -v n="$n" -v ok="$ok" -v tenth="$tenth" -v bad="$bad" -v bok="$base_ok" -v bbad="$base_bad" \
    'BEGIN { printf "%8d %14.2f %14.2f %14.2f\n", n, (ok - bok) * 1000 / (n - 1),
             (tenth - bok) * 1000 / (n - 1), (bad - bbad) * 1000 / (n - 1) }'
done
