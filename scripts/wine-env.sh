# Sourced: a quiet 32-bit Wine prefix of the project's own, created once,
# in $ZU_BUILD/wineprefix (ZU_BUILD defaults to build/).
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${ZU_BUILD:-build}
case "$out" in /*) ;; *) out="$root/$out" ;; esac
export WINEPREFIX="$out/wineprefix"
export WINEARCH=win32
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
}

# Starts one Wine server for the rest of the run, with its service processes
# started here so that they do not hold a test's output pipe open.
zu_wine_start() {
  zu_wine_prefix
  wineserver -p || true  # already running is fine
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}
