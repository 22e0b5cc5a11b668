# Sourced: a quiet Wine prefix of the project's own, created once: 32-bit in
# $ZU_BUILD/wineprefix, or 64-bit in $ZU_BUILD/wineprefix64 when ZU_WINE_BITS
# is 64 (ZU_BUILD defaults to build/). $tree is the matching Windows tree.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${ZU_BUILD:-build}
case "$out" in /*) ;; *) out="$root/$out" ;; esac
if [ "${ZU_WINE_BITS:-32}" = 64 ]; then
  export WINEPREFIX="$out/wineprefix64"
  export WINEARCH=win64
  tree="$out/win64"
else
  export WINEPREFIX="$out/wineprefix"
  export WINEARCH=win32
  tree="$out/win32"
fi
export WINEDEBUG=-all
# No Mono or Gecko install prompts.
export WINEDLLOVERRIDES="mscoree,mshtml="

zu_wine_prefix() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    wineboot --init </dev/null >/dev/null 2>&1 || true
    wineserver -w
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
      </dev/null >/dev/null 2>&1
    wineserver -w
  fi
  # No window manager runs on the virtual display: without this Wine waits two
  # seconds for one whenever an activated window closes.
  if ! grep -q '^"Managed"="N"' "$WINEPREFIX/user.reg" 2>/dev/null; then
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f \
      </dev/null >/dev/null 2>&1
    wineserver -w
  fi
}

# Starts one Wine server for the rest of the run, with its service processes
# started here so that they do not hold a test's output pipe open.
zu_wine_start() {
  zu_wine_prefix
  wineserver -p || true  # already running is fine
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}
