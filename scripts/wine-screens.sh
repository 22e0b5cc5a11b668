#!/usr/bin/env bash
# Runs a Windows program under Wine on a virtual X server of its own with a
# given monitor layout, in a Wine prefix kept for these runs ($WINEPREFIX of
# wine-env.sh with "-screens" appended), so that the layout Wine reads is
# that of this server alone.
#
#   wine-screens.sh LAYOUT PROGRAM [ARGUMENTS...]
#
# LAYOUT is one screen "WxH", or monitors "WxH+X+Y,..." in X coordinates, one
# of them marked primary with a leading "*". Wine puts the primary monitor at
# (0, 0), so a monitor left of or above it gets negative coordinates.
# Several monitors are made with RandR monitors on Xvfb, read by Wine through
# Xinerama. Exit status: the program's, or 77 when the X server cannot start.
set -euo pipefail
layout=$1
shift
source "$(dirname "$0")/wine-env.sh"
export WINEPREFIX="$WINEPREFIX-screens"

# The screen is the union of the monitors.
width=0 height=0
IFS=, read -ra monitors <<<"$layout"
for monitor in "${monitors[@]}"; do
  if [[ ! $monitor =~ ^\*?([0-9]+)x([0-9]+)(\+([0-9]+)\+([0-9]+))?$ ]]; then
    echo "wine-screens: bad layout '$layout'" >&2
    exit 2
  fi
  right=$((BASH_REMATCH[1] + ${BASH_REMATCH[4]:-0}))
  bottom=$((BASH_REMATCH[2] + ${BASH_REMATCH[5]:-0}))
  ((right > width)) && width=$right
  ((bottom > height)) && height=$bottom
done

zu_wine_prefix
wineserver -k 2>/dev/null || true
wineserver -w
# Xinerama, not XRandR: it is what reports RandR monitors of a virtual screen.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v UseXRandR /t REG_SZ /d N /f \
  </dev/null >/dev/null 2>&1
wineserver -w

numberfile=$(mktemp)
Xvfb -displayfd 3 -nolisten tcp -screen 0 "${width}x${height}x24" 3>"$numberfile" \
  </dev/null >/dev/null 2>&1 &
xvfb=$!
cleanup() {
  wineserver -k 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -f "$numberfile"
}
trap cleanup EXIT
for _ in $(seq 100); do
  [ -s "$numberfile" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$numberfile" ]; then
  echo "wine-screens: SKIPPED: the X server for $layout could not start" >&2
  exit 77
fi
export DISPLAY=":$(head -n1 "$numberfile")"

if [ ${#monitors[@]} -gt 1 ]; then
  k=0
  for monitor in "${monitors[@]}"; do
    [[ $monitor =~ ^(\*?)([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]]
    output=none
    [ $k = 0 ] && output=screen
    # The physical size (1 mm per 4 pixels) only has to be plausible.
    xrandr --setmonitor "${BASH_REMATCH[1]}zu$k" \
      "${BASH_REMATCH[2]}/$((BASH_REMATCH[2] / 4))x${BASH_REMATCH[3]}/$((BASH_REMATCH[3] / 4))+${BASH_REMATCH[4]}+${BASH_REMATCH[5]}" \
      "$output" >/dev/null
    k=$((k + 1))
  done
fi

wineserver -p 2>/dev/null || true
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
wine "$@"
