#!/usr/bin/env bash
# Makes the Windows installer and zip from a cross build (cpack) and checks
# them under Wine, in a Wine prefix of its own:
#   - the zip holds exactly the expected files under one top folder, the DOS
#     tools and the guide byte for byte the build's and the source's, the
#     programs without paths of the build;
#   - the installer, run silently (/S) into its default folder and into one
#     named with /D=, puts the zip's files there and nothing else but its
#     uninstaller, makes the Start-menu entry (when it holds the window) and
#     the Add/Remove Programs entry; the installed vorlanx-drop.exe runs on
#     the user's drive C: and finds its DOS tools;
#   - a silent installation into a folder of other files (a user's README.md,
#     another program's Uninstall.exe) is refused: it ends with an error,
#     installs nothing and leaves the folder as it was; one over an earlier
#     installation updates it, a file of the user's in it kept;
#   - the uninstaller, run silently, leaves the user's profile as it was
#     before the installation (the files, the entry and the shortcut gone,
#     the user's platform.ini kept), drive C:'s folder as it was, and a file
#     of the user's in the installation folder with its folder.
#   tests/windows_package_check.sh SOURCE_DIR BUILD_DIR WORK_DIR WINE PROGRAM.exe... -- DOS_TOOL...
# Exits with 77 (skipped) when Wine or makensis is missing.
set -euo pipefail
# A command that fails outside the checks ends the test: it says which.
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
work=$3
wine=$4
shift 4
programs=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  programs+=("$1")
  shift
done
[ $# -gt 0 ] && shift
dos_tools=("$@")

for tool in "$wine" makensis; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)

# The packages, made beside the build rather than in it.
cpack --config "$build/CPackConfig.cmake" -B "$work/packages" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; exit 1; }
setup=$(ls "$work"/packages/vorlanx-*-win64-setup.exe)
stem=$(basename "$setup" -setup.exe)
version=${stem#vorlanx-}
version=${version%-win64}
zip="$work/packages/$stem.zip"
[ -f "$zip" ] || { echo "FAIL: no $stem.zip beside $(basename "$setup")" >&2; exit 1; }
# Windows asks for an administrator only when the manifest says so; Wine
# never asks, so the manifest is read here.
grep -qaF 'requestedExecutionLevel level="asInvoker"' "$setup" ||
  fail "$(basename "$setup") asks for more than the user's own rights"

# The files of an installation, relative to its folder, and where each
# comes from when it is not a program of the build.
expected=$(
  {
    printf '%s\n' "${programs[@]}" README.md docs/vorlanx-window.png LICENSE.txt
    for tool in "${dos_tools[@]}"; do echo "dos/$(basename "$tool")"; done
  } | sort
)
declare -A origin=([README.md]="$src/README.md" [docs/vorlanx-window.png]="$src/docs/vorlanx-window.png"
  [LICENSE.txt]="$src/LICENSE")
for tool in "${dos_tools[@]}"; do origin["dos/$(basename "$tool")"]=$tool; done
hex() { od -An -tx1 -v | tr -d '\n'; }
# The bytes of a text in UTF-16, in hex as hex writes them. counted_utf16
# TEXT [EXTRA]: after its length in characters, in two bytes, EXTRA added
# to it (1 for Wine, which counts the NUL it ends the text with).
utf16() { printf '%s' "$1" | iconv -t UTF-16LE | hex; }
counted_utf16() {
  local n
  n=$(($(printf '%s' "$1" | iconv -t UTF-16LE | wc -c) / 2 + ${2:-0}))
  printf ' %02x %02x%s' $((n % 256)) $((n / 256)) "$(utf16 "$1")"
}
# The lines of $2 that $1 lacks (>) and the other way (<).
changes() { diff <(echo "$1") <(echo "$2") | grep '^[<>]' || true; }
files_under() { (cd "$1" && find . -type f | sed 's|^\./||' | sort); }

# The zip: one top folder named as the zip, the expected files in it.
mkdir "$work/zip"
(cd "$work/zip" && cmake -E tar xf "$zip")
tops=$(ls "$work/zip")
[ "$tops" = "$stem" ] || fail "the zip's top level is '$tops', not one folder $stem"
unzipped="$work/zip/$stem"
listed=$(files_under "$unzipped")
[ "$listed" = "$expected" ] ||
  fail "the zip's files differ from the expected ones:$(changes "$expected" "$listed")"
for file in "${!origin[@]}"; do
  cmp -s "${origin[$file]}" "$unzipped/$file" || fail "the zip's $file is not ${origin[$file]}"
done
for program in "${programs[@]}"; do
  for path in "$src" "$build"; do
    grep -qaF "$path" "$unzipped/$program" && fail "$program holds the path $path"
  done
done

# Wine, in a prefix of its own, with a home of its own (Wine links the
# profile's Desktop and Documents into it), without the Mono and Gecko
# installers and without menu entries made on the host for shortcuts.
export WINEPREFIX="$work/wineprefix" HOME="$work/home" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" LC_ALL=C.UTF-8
mkdir -p "$HOME"
"$wine" wineboot -i >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log" >&2; exit 1; }
wineserver -w
# Runs a Windows program and waits until every process it started has
# ended (the uninstaller goes on as a copy of itself in %TEMP%).
run() {
  local status=0
  "$wine" "$@" || status=$?
  wineserver -w
  return $status
}
winvar() { "$wine" cmd /c "echo %$1%" 2>/dev/null | tr -d '\r'; }
unixpath() { winepath -u "$1" 2>/dev/null; }
appdata=$(winvar APPDATA)
profile_win=$(winvar USERPROFILE)
profile=$(unixpath "$profile_win")
default_dir="$(winvar LOCALAPPDATA)\\Programs\\Vorlanx"
start_menu=$(unixpath "$appdata\\Microsoft\\Windows\\Start Menu\\Programs")
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vorlanx'
# A string of the Add/Remove Programs entry, "" when there is none. reg
# export writes UTF-16 (reg query would write the console's code page).
reg_value() {
  rm -f "$work/entry.reg"
  "$wine" reg export "$uninstall_key" "$(winepath -w "$work/entry.reg")" /y >/dev/null 2>&1 || return 0
  iconv -f UTF-16 -t UTF-8 "$work/entry.reg" | tr -d '\r' |
    sed -n "s/^\"$1\"=\"\(.*\)\"\$/\1/p" | sed 's/\\\\/\\/g; s/\\"/"/g'
}

# What the user had before: platform.ini naming drive C:, and in that
# folder an archive.
drive_win='C:\DOS'
drive=$(unixpath "$drive_win")
mkdir -p "$(unixpath "$appdata\\vorlanx")" "$drive/IN"
printf '[drives]\r\nC = %s\r\n' "$drive_win" >"$(unixpath "$appdata\\vorlanx\\platform.ini")"
cp "$src/tests/data/recognition/SAMPLE.LZH" "$drive/IN/DEMO.LZH"
# The folders and files under a folder, each file with its checksum; in
# the user's profile, the system's scratch folders and the shell's folder
# for per-user programs (which stays, as on Windows) left out.
snapshot() {
  (cd "$1" && find . \( -path ./Temp -o -path ./AppData/Local/Temp \) -prune -o -print |
    grep -vxF ./AppData/Local/Programs | sort | while read -r f; do
      if [ -f "$f" ]; then echo "$f $(md5sum <"$f" | cut -c1-32)"; else echo "$f"; fi
    done)
}
before=$(snapshot "$profile")

# One installation and its removal. dir_win is the folder as Windows names
# it ("" for the default), keep a file of the user's put in it before the
# removal ("" for none); with update, the installer runs a second time over
# the first installation, after keep is put in.
check_installation() {
  local dir_win=$1 keep=$2 update=${3:-} where=${1:-the default folder}
  local installs=1
  [ -n "$update" ] && installs=2
  local dir="" i
  for ((i = 1; i <= installs; i++)); do
    if [ -n "$dir_win" ]; then
      run "$setup" /S "/D=$dir_win" || fail "installation $i into $where ended with $?"
    else
      run "$setup" /S || fail "installation $i into $where ended with $?"
      dir_win=$default_dir
    fi
    dir=$(unixpath "$dir_win")
    [ -d "$dir" ] || { fail "nothing installed in $where ($dir_win)"; return; }
    if [ -n "$keep" ] && [ "$i" -eq 1 ]; then printf 'the user'"'"'s own\n' >"$dir/$keep"; fi
  done

  local got
  got=$(files_under "$dir")
  local with_uninstaller
  with_uninstaller=$(printf '%s\nUninstall.exe\n%s' "$expected" "$keep" | grep . | sort)
  [ "$got" = "$with_uninstaller" ] ||
    fail "$where: the installed files differ from the expected ones:$(changes "$with_uninstaller" "$got")"
  diff -rq -x Uninstall.exe ${keep:+-x "$keep"} "$unzipped" "$dir" >/dev/null ||
    fail "$where: the installed files are not the zip's"
  if [ -n "$keep" ]; then
    [ "$(cat "$dir/$keep")" = "the user's own" ] || fail "$where: the user's $keep was changed"
  fi
  grep -qaF 'requestedExecutionLevel level="asInvoker"' "$dir/Uninstall.exe" ||
    fail "$where: the uninstaller asks for more than the user's own rights"
  if [[ " ${programs[*]} " == *" vorlanx-drop.exe "* ]]; then
    # Run where it is installed, on the user's drive C:, it needs no DLL and
    # finds the DOS tools beside it: the batch is written, and nothing says
    # MOVE.COM is missing (DOSBox and the archivers are, for which --no-run
    # ends with 6).
    local out status=0
    out=$(cd "$drive" && "$wine" "$dir/vorlanx-drop.exe" --no-run 'IN\DEMO.LZH' 2>&1) || status=$?
    out=$(tr -d '\r' <<<"$out")
    [ "$status" -eq 0 ] || [ "$status" -eq 6 ] || fail "$where: vorlanx-drop.exe --no-run ended with $status: $out"
    grep -q MOVE.COM <<<"$out" && fail "$where: vorlanx-drop.exe does not find its DOS tools: $out"
    grep -qF 'Y:\MOVE.COM' "$drive/THEBATCH.BAT" 2>/dev/null ||
      fail "$where: vorlanx-drop.exe --no-run wrote no batch: $out"
  fi

  local shortcut="$start_menu/Vorlanx.lnk"
  if [[ " ${programs[*]} " == *" vorlanx.exe "* ]]; then
    if [ ! -f "$shortcut" ]; then
      fail "$where: no Start-menu entry $shortcut"
    else
      # The shortcut names its target, and its working folder as a counted
      # string, in UTF-16.
      local link
      link=$(hex <"$shortcut")
      [[ "$link" == *"$(utf16 "$dir_win\\vorlanx.exe")"* ]] ||
        fail "$where: the Start-menu entry does not start $dir_win\\vorlanx.exe"
      [[ "$link" == *"$(counted_utf16 "$profile_win")"* || "$link" == *"$(counted_utf16 "$profile_win" 1)"* ]] ||
        fail "$where: the Start-menu entry does not start in the user's folder $profile_win"
    fi
  fi
  [ "$(reg_value InstallLocation)" = "$dir_win" ] ||
    fail "$where: Add/Remove Programs names the folder '$(reg_value InstallLocation)'"
  [ "$(reg_value DisplayName)" = Vorlanx ] || fail "$where: Add/Remove Programs names '$(reg_value DisplayName)'"
  [ "$(reg_value DisplayVersion)" = "$version" ] ||
    fail "$where: Add/Remove Programs shows the version '$(reg_value DisplayVersion)', not $version"
  local uninstaller
  uninstaller=$(reg_value UninstallString)
  [ "$uninstaller" = "\"$dir_win\\Uninstall.exe\"" ] || fail "$where: the uninstaller is named '$uninstaller'"

  local drive_before
  drive_before=$(snapshot "$drive")
  run "$dir/Uninstall.exe" /S || fail "the uninstaller of $where ended with $?"
  if [ -n "$keep" ]; then
    got=$(files_under "$dir" 2>/dev/null || true)
    [ "$got" = "$keep" ] || fail "$where after the removal: '$got', not the user's $keep alone"
    rm -rf "$dir"
  else
    [ ! -e "$dir" ] || fail "$where is left after the removal: $(files_under "$dir" | tr '\n' ' ')"
  fi
  [ ! -e "$shortcut" ] || fail "$where: the Start-menu entry is left after the removal"
  "$wine" reg query "$uninstall_key" >/dev/null 2>&1 && fail "$where: the Add/Remove Programs entry is left"
  local after
  after=$(snapshot "$profile")
  [ "$after" = "$before" ] || fail "$where: the user's profile changed:$(changes "$before" "$after")"
  after=$(snapshot "$drive")
  [ "$after" = "$drive_before" ] || fail "$where: the removal changed drive C:'s folder:$(changes "$drive_before" "$after")"
}
# A silent installation into a folder that already holds files and no
# earlier installation: refused with exit code 2, nothing written, nothing of
# the folder changed, no Start-menu or Add/Remove Programs entry. Each row:
# the folder as Windows names it, then the user's files in it (their
# content is their own name, unlike any installed file).
refused_folders=(
  'C:\Notes README.md'
  'C:\OtherTool Uninstall.exe README.md'
  'C:\Mixed LICENSE.txt dos/MOVE.COM'
)
for row in "${refused_folders[@]}"; do
  read -r dir_win files <<<"$row"
  dir=$(unixpath "$dir_win")
  for file in $files; do
    mkdir -p "$(dirname "$dir/$file")"
    printf 'the user'"'"'s %s\r\n' "$file" >"$dir/$file"
  done
  folder_before=$(snapshot "$dir")
  profile_before=$(snapshot "$profile")
  status=0
  run "$setup" /S "/D=$dir_win" || status=$?
  [ "$status" -eq 2 ] || fail "the installer into $dir_win, which holds $files, ended with $status, not 2"
  folder_after=$(snapshot "$dir")
  [ "$folder_after" = "$folder_before" ] ||
    fail "the refused installation changed $dir_win:$(changes "$folder_before" "$folder_after")"
  profile_after=$(snapshot "$profile")
  [ "$profile_after" = "$profile_before" ] ||
    fail "the refused installation into $dir_win changed the profile:$(changes "$profile_before" "$profile_after")"
  "$wine" reg query "$uninstall_key" >/dev/null 2>&1 &&
    fail "the refused installation into $dir_win made an Add/Remove Programs entry"
  rm -rf "$dir"
done

check_installation "" ""
# Unicode in the folder's name; VORLANX.CFG beside the programs, as a user
# may keep it, there before the second installation updates the first.
check_installation 'C:\Vorlanx-Prüfung\Programme' VORLANX.CFG update

[ "$failures" -eq 0 ] || { echo "$failures problems with the Windows packages" >&2; exit 1; }
echo "Windows packages: $(basename "$setup") $(basename "$zip") pass"
