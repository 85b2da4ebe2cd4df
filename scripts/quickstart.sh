#!/usr/bin/env bash
# Installs what is missing, builds Vorlanx, and runs its whole job for real
# on a sample it makes: a DOS drive C: in ./sample-drive with a few
# archives, a VORLANX.CFG that asks for ARJ, and, in C:\FAKES, stand-ins
# for the DOS archivers from the test suite. vorlanx-drop --wait writes the
# batch, runs it in DOSBox (headless when there is no display), checks each
# new archive by reading it back, and tells what became of each file.
#
# The stand-ins are not real archivers: PKUNZIP and ARJ are the suite's
# storing stand-in (tests/data/e2e/fakearc.c, built with bcc), which packs
# files into stored ZIP records and extracts them again, so that the
# read-back check has something to compare; LHA is a fake of
# tests/data/e2e/fake.asm (built with nasm) that "extracts" two files
# holding its command line. Each records its command line in C:\RAN.TXT.
# Put your own DOS archivers in their place for real conversions
# (README.md, "Running the batch in DOSBox"). VORLANX_JOBS sets the number
# of build jobs (default: one per processor).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
vorlanx_install_deps

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLANX_WERROR=ON >/dev/null
cmake --build build -j "${VORLANX_JOBS:-$(nproc)}"

# The sample drive, made anew.
drive="$PWD/sample-drive"
rm -rf "$drive"
mkdir -p "$drive/IN" "$drive/FAKES" "$drive/.config/vorlanx" "$drive/.build"
printf 'A small text file, packed by zip for the Vorlanx sample.\r\n' >"$drive/README.TXT"
# Stored (-0): the storing stand-in extracts stored members only.
(cd "$drive" && zip -q -0 IN/DEMO.ZIP README.TXT && mv README.TXT IN/)
printf -- '--lh5-\0\0\0\0 an LHA archive as Vorlanx recognises one' >"$drive/IN/TOOLS.LZH"
printf '\x60\xea an ARJ archive, a kind this sample does not convert' >"$drive/IN/OLD.ARJ"

# Little-endian 16-bit words as bytes.
words() {
  local w
  for w in "$@"; do printf "\\x$(printf %02x $((w & 255)))\\x$(printf %02x $((w >> 8)))"; done
}
# fake NAME DEFINES...: C:\FAKES\NAME.EXE, the test fake built with nasm and
# put behind an MZ header (the batch names these programs as .EXE files).
# A .COM image behind an MZ header, as the preflight asks of a program
# named .EXE.
exe() {
  local name=$1 image=$2 size
  size=$((32 + $(stat -c %s "$image")))
  { words 0x5A4D $((size % 512)) $(((size + 511) / 512)) 0 2 0x1000 0xFFFF 0xFFF0 0xFFFE 0 \
      0x0100 0xFFF0 28 0
    printf '\0\0\0\0'
    cat "$image"; } >"$drive/FAKES/$name.EXE"
}
fake() {
  local name=$1 image="$drive/.build/$1.COM"
  shift
  nasm -f bin "-DNAME='$name'" "$@" -o "$image" tests/data/e2e/fake.asm
  exe "$name" "$image"
}
exe PKUNZIP build/tests/FAKEARC.COM
exe ARJ build/tests/FAKEARC.COM
fake LHA -DEXTRACT=1 "-DEXTRACTED='TOOL.COM',0,'TOOL.DOC',0"

cat >"$drive/VORLANX.CFG" <<'CFG'
; Vorlanx configuration for the sample run
ARJ                      ARCHIVE type to create
CONVERT PKZIP2 PKZIP1 LHA ARC6
C:\VORLANX.LOG           LOG FILE LOCATION
CFG
# Platform settings of the sample's own, so that nothing of the user's is used.
cat >"$drive/.config/vorlanx/platform.ini" <<INI
[drives]
C = $drive
[dos]
path = C:\\FAKES
INI

files=(IN/DEMO.ZIP IN/TOOLS.LZH IN/README.TXT IN/OLD.ARJ)
echo "== vorlanx-drop --wait ${files[*]}  (drive C: is $drive)"
drop="$PWD/build/vorlanx-drop"
status=0
(cd "$drive" && XDG_CONFIG_HOME="$drive/.config" "$drop" --wait "${files[@]}") || status=$?
echo "(exit status $status)"
echo
echo "== C:\\THEBATCH.BAT, as DOSBox ran it"
tr -d '\r' <"$drive/THEBATCH.BAT"
echo
echo
echo "== C:\\RAN.TXT: what the stand-in archivers were run with"
tr -d '\r' <"$drive/RAN.TXT"
echo
echo "== C:\\VORLANX.LOG"
tr -d '\r' <"$drive/VORLANX.LOG" | iconv -f CP437 -t UTF-8
echo
echo
echo "== C:\\IN afterwards"
ls -l "$drive/IN"
exit "$status"
