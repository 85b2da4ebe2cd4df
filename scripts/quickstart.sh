#!/usr/bin/env bash
# Installs what is missing, builds Vorlanx, and runs its main job on a sample
# it makes: a DOS drive C: in ./sample-drive holding a ZIP archive and a
# VORLANX.CFG that asks for ARJ. vorlanx-drop writes the batch file that
# converts the archive and the log, and both are shown.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
vorlanx_install_deps

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLANX_WERROR=ON >/dev/null
cmake --build build -j "$(nproc)"

# The sample drive, made anew.
drive="$PWD/sample-drive"
rm -rf "$drive"
mkdir -p "$drive/IN" "$drive/.config/vorlanx"
printf 'A small text file, packed by zip for the Vorlanx sample.\r\n' >"$drive/README.TXT"
(cd "$drive" && zip -q -9 IN/DEMO.ZIP README.TXT && rm README.TXT)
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
INI

echo "== vorlanx-drop --no-run IN/DEMO.ZIP  (drive C: is $drive)"
drop="$PWD/build/vorlanx-drop"
(cd "$drive" && XDG_CONFIG_HOME="$drive/.config" "$drop" --no-run IN/DEMO.ZIP)
echo
echo "== C:\\THEBATCH.BAT"
tr -d '\r' <"$drive/THEBATCH.BAT"
echo
echo
echo "== C:\\VORLANX.LOG"
tr -d '\r' <"$drive/VORLANX.LOG" | iconv -f CP437 -t UTF-8
echo
