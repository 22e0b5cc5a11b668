#!/usr/bin/env bash
# Runs a Windows program under Wine on a virtual X server of its own with a
# given monitor layout, in a Wine prefix kept for these runs ($WINEPREFIX of
# wine-env.sh with "-screens" appended), so that the layout Wine reads is
# that of this server alone.
#
#   wine-screens.sh LAYOUT PROGRAM [ARGUMENTS...]
#
# LAYOUT is one screen "WxH" (an Xvfb screen), or monitors "WxH+X+Y,..." in X
# coordinates with the primary marked by a leading "*" (an Xorg server with
# the dummy driver, one output per monitor, read by Wine through XRandR).
# Wine puts the primary monitor at (0, 0), so a monitor left of or above it
# gets negative coordinates. Exit status: the program's, or 77 when the X
# server cannot start.
set -euo pipefail
layout=$1
shift
source "$(dirname "$0")/wine-env.sh"
export WINEPREFIX="$WINEPREFIX-screens"
# More load orders for the program, such as "hhctrl.ocx=n" for a stand-in
# HTML Help control beside it.
if [ -n "${ZU_WINE_OVERRIDES:-}" ]; then
  export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;$ZU_WINE_OVERRIDES"
fi

work=$(mktemp -d)
server=""
cleanup() {
  wineserver -k 2>/dev/null || true
  [ -n "$server" ] && kill "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Starts the X server given as arguments (it reports its display number on
# file descriptor 3) and exports DISPLAY; 77 when it does not come up.
start_server() {
  "$@" 3>"$work/display" </dev/null >"$work/server.log" 2>&1 &
  server=$!
  for _ in $(seq 150); do
    [ -s "$work/display" ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -s "$work/display" ]; then
    echo "wine-screens: SKIPPED: the X server for $layout could not start:" >&2
    tail -n 5 "$work/server.log" >&2 || true
    exit 77
  fi
  export DISPLAY=":$(head -n1 "$work/display")"
}

# An output's mode of exactly w x h (the timings only need to be plausible).
add_mode() {
  local w=$1 h=$2 output=$3 name="zu$1x$2"
  local clock=$(((w + 160) * (h + 30) * 60 / 1000))
  xrandr --newmode "$name" "$((clock / 1000)).$(printf %03d $((clock % 1000)))" \
    "$w" $((w + 48)) $((w + 80)) $((w + 160)) "$h" $((h + 3)) $((h + 10)) $((h + 30)) \
    -hsync +vsync 2>/dev/null || true  # already known from an earlier monitor
  xrandr --addmode "$output" "$name"
}

multi_monitor_server() {
  local width=0 height=0 k=0 arguments=() monitor
  IFS=, read -ra monitors <<<"$layout"
  for monitor in "${monitors[@]}"; do
    if [[ ! $monitor =~ ^(\*?)([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]]; then
      echo "wine-screens: bad monitor '$monitor' in '$layout'" >&2
      exit 2
    fi
    ((BASH_REMATCH[2] + BASH_REMATCH[4] > width)) && width=$((BASH_REMATCH[2] + BASH_REMATCH[4]))
    ((BASH_REMATCH[3] + BASH_REMATCH[5] > height)) && height=$((BASH_REMATCH[3] + BASH_REMATCH[5]))
  done
  cat >"$work/xorg.conf" <<CONF
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual $width $height
  EndSubSection
EndSection
CONF
  mkdir "$work/conf.d"
  start_server Xorg -displayfd 3 -config "$work/xorg.conf" -configdir "$work/conf.d" \
    -logfile "$work/xorg.log" -nolisten tcp -noreset
  for monitor in "${monitors[@]}"; do
    [[ $monitor =~ ^(\*?)([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]]
    add_mode "${BASH_REMATCH[2]}" "${BASH_REMATCH[3]}" "DUMMY$k"
    arguments+=(--output "DUMMY$k" --mode "zu${BASH_REMATCH[2]}x${BASH_REMATCH[3]}"
      --pos "${BASH_REMATCH[4]}x${BASH_REMATCH[5]}")
    [ -n "${BASH_REMATCH[1]}" ] && arguments+=(--primary)
    k=$((k + 1))
  done
  xrandr --fb "${width}x${height}" "${arguments[@]}"
  xrandr >/dev/null  # Wine sees the new layout only after this probe
}

if [[ $layout =~ ^[0-9]+x[0-9]+$ ]]; then
  start_server Xvfb -displayfd 3 -nolisten tcp -screen 0 "${layout}x24"
elif ! command -v Xorg >/dev/null; then
  echo "wine-screens: SKIPPED: no Xorg server for $layout" >&2
  exit 77
else
  multi_monitor_server
fi

zu_wine_prefix
wineserver -k 2>/dev/null || true
wineserver -w
wineserver -p
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
wine "$@"
