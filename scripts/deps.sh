# Installs the Debian packages that building, running and testing Vorlanx
# need, when they are missing. Sourced by the other scripts.

VORLANX_PACKAGES="build-essential cmake ninja-build pkg-config git googletest libgtest-dev \
libbenchmark-dev nasm bcc dosbox clang clang-format libclang-rt-14-dev zip \
qt6-base-dev qt6-qpa-plugins xvfb xauth openbox xdotool x11-utils wmctrl imagemagick \
lintian desktop-file-utils appstream man-db \
g++-mingw-w64-x86-64-posix wine wine64 nsis"

vorlanx_install_deps() {
  local missing=()
  for p in $VORLANX_PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}
