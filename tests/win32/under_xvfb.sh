#!/bin/sh
# under_xvfb.sh PREFIX PROGRAM [ARG...]: runs a Windows program under Wine
# on an X server of Xvfb's (24-bit colour), in the Wine prefix PREFIX of its
# own, made on first use. Wine's desktop belongs to the prefix's server: one
# started by a console program without a display could not show windows.
set -e
export WINEPREFIX="$1" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
shift
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w || true
fi
exec xvfb-run -a -s "-screen 0 1024x768x24" wine "$@"
