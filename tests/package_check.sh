#!/usr/bin/env bash
# Builds the Debian packages from a fresh release build without the tests
# (BUILD_TESTING=OFF, so without GoogleTest and Google Benchmark) and checks
# them as a packager would: the files and their places, stripped binaries
# with no path of the build in them, the control fields (dependencies
# worked out from the binaries), the copyright file and changelog, the
# manual pages, the desktop entry and metainfo, and lintian when it is
# installed.
#   tests/package_check.sh SOURCE_DIR WORK_DIR
set -euo pipefail
src=$(cd "$1" && pwd)
work=$2
jobs=${VORLANX_JOBS:-3}
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

rm -rf "$work"
mkdir -p "$work"
build="$work/build"
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >"$work/configure.log"
if grep -qE '^(GTest|benchmark)_DIR:' "$build/CMakeCache.txt"; then
  fail "a build without tests looked for GoogleTest or Google Benchmark"
fi
cmake --build "$build" -j "$jobs" >"$work/build.log"
(cd "$build" && cpack -G DEB >"$work/cpack.log")
drop_deb=$(ls "$build"/vorlanx-drop_*.deb)
version=$(dpkg-deb -f "$drop_deb" Version)
window_deb=$(ls "$build"/vorlanx_"$version"_*.deb)

# The files of each package, and where they go.
contents() { dpkg-deb -c "$1" | awk '{print $6}' | sed 's|^\./|/|' | grep -v '/$' | sort; }
expect_files() {
  local deb=$1
  shift
  local listed
  listed=$(contents "$deb")
  for f in "$@"; do
    grep -qxF "$f" <<<"$listed" || fail "$(basename "$deb") lacks $f"
  done
}
expect_files "$drop_deb" /usr/bin/vorlanx-drop /usr/lib/vorlanx/dos/MOVE.COM \
  /usr/share/man/man1/vorlanx-drop.1.gz /usr/share/bash-completion/completions/vorlanx-drop \
  /usr/share/doc/vorlanx-drop/copyright /usr/share/doc/vorlanx-drop/changelog.Debian.gz
expect_files "$window_deb" /usr/bin/vorlanx /usr/share/man/man1/vorlanx.1.gz \
  /usr/share/applications/vorlanx.desktop /usr/share/icons/hicolor/scalable/apps/vorlanx.svg \
  /usr/share/doc/vorlanx/copyright /usr/share/doc/vorlanx/changelog.Debian.gz
for size in 16 22 24 32 48 64 128 256; do
  expect_files "$window_deb" "/usr/share/icons/hicolor/${size}x${size}/apps/vorlanx.png"
done
contents "$window_deb" | grep -q '^/usr/share/metainfo/.*\.metainfo\.xml$' ||
  fail "vorlanx lacks its metainfo"
# Each file in one package only.
dups=$( (contents "$drop_deb"; contents "$window_deb") | sort | uniq -d)
[ -z "$dups" ] || fail "in both packages: $dups"

# The control fields.
field() { dpkg-deb -f "$1" "$2"; }
drop_depends=$(field "$drop_deb" Depends)
window_depends=$(field "$window_deb" Depends)
for lib in 'libc6 (>= ' 'libstdc++6 (>= ' 'libgcc-s1 (>= '; do
  grep -qF "$lib" <<<"$drop_depends" || fail "vorlanx-drop's Depends lacks '$lib': $drop_depends"
done
grep -qi qt <<<"$drop_depends" && fail "vorlanx-drop depends on Qt: $drop_depends"
for dep in "vorlanx-drop (= $version)" 'libqt6widgets6 (>= ' 'qt6-qpa-plugins'; do
  grep -qF "$dep" <<<"$window_depends" || fail "vorlanx's Depends lacks '$dep': $window_depends"
done
[ "$(field "$drop_deb" Recommends)" = dosbox ] || fail "vorlanx-drop does not recommend dosbox"
for deb in "$drop_deb" "$window_deb"; do
  name=$(basename "$deb")
  maintainer=$(field "$deb" Maintainer)
  grep -qE '^[^<]+ <[^@>]+@[^@>]+\.[a-z]+>$' <<<"$maintainer" || fail "$name: Maintainer '$maintainer'"
  grep -q localhost <<<"$maintainer" && fail "$name: Maintainer on localhost"
  [ -n "$(field "$deb" Homepage)" ] || fail "$name has no Homepage"
  [ "$(field "$deb" Section)" = utils ] || fail "$name: Section"
  description=$(field "$deb" Description)
  summary=$(head -n1 <<<"$description")
  [ ${#summary} -le 80 ] || fail "$name: a summary of ${#summary} characters"
  [ "$(wc -l <<<"$description")" -ge 3 ] || fail "$name: no long description"
  awk 'length > 80 { exit 1 }' <<<"$description" || fail "$name: a description line over 80 characters"
done

# Unpacked: stripped binaries without paths of the build, the texts.
root="$work/root"
dpkg-deb -x "$drop_deb" "$root"
dpkg-deb -x "$window_deb" "$root"
for bin in "$root/usr/bin/vorlanx-drop" "$root/usr/bin/vorlanx"; do
  name=$(basename "$bin")
  readelf -S "$bin" | grep -qE '\.(symtab|debug_)' && fail "$name is not stripped"
  for path in "$src" "$build" /usr/local; do
    grep -qaF "$path" "$bin" && fail "$name holds the path $path"
  done
done
for pkg in vorlanx-drop vorlanx; do
  doc="$root/usr/share/doc/$pkg"
  head -n1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "$pkg: the copyright file is not in the machine-readable format"
  grep -qx 'License: Expat' "$doc/copyright" || fail "$pkg: the copyright file names no Expat licence"
  grep -qF 'Permission is hereby granted' "$doc/copyright" || fail "$pkg: no licence text"
  zcat "$doc/changelog.Debian.gz" | head -n1 | grep -qF "$pkg ($version)" ||
    fail "$pkg: the changelog does not begin with $pkg ($version)"
done
for page in vorlanx-drop vorlanx; do
  file="$root/usr/share/man/man1/$page.1.gz"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$file" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $page warns: $warnings"
  zcat "$file" | grep -q '^\.SH NAME' || fail "man $page has no NAME section"
done
zcat "$root/usr/share/man/man1/vorlanx-drop.1.gz" | grep -qF -- '\-\-recursive' ||
  fail "man vorlanx-drop lacks the options' table"
desktop="$root/usr/share/applications/vorlanx.desktop"
grep -qx 'Exec=vorlanx %F' "$desktop" || fail "the launcher's command"
grep -qi rar "$desktop" && fail "the launcher offers RAR, which Vorlanx does not convert"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml || fail "appstreamcli validate"
fi
if command -v lintian >/dev/null; then
  # Errors fail; warnings are shown for the packager to read.
  lintian --fail-on error --no-tag-display-limit "$drop_deb" "$window_deb" || fail "lintian"
fi

[ "$failures" -eq 0 ] || { echo "$failures problems with the packages" >&2; exit 1; }
echo "packages: $(basename "$drop_deb") $(basename "$window_deb") pass"
