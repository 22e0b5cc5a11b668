#!/usr/bin/env bash
# Checks that the three trees give the same bytes: the random composites'
# CRC sum printed by each tree's last test run (native, then the 32-bit and
# the 64-bit Windows builds under Wine; run after test.sh's test steps), and
# the pictures zuinterlace makes for the sample displays natively and as
# zuinterlace.exe under Wine, compared pixel by pixel. Fails on the first
# difference, naming it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
out=${ZU_BUILD:-build}
case "$out" in /*) ;; *) out="$root/$out" ;; esac
trees=(native win32 win64)

# "cases A to B, CRC sum C" of one random-composite test (RastRandom:
# single composites, RastViews: many views at once) from a tree's last test
# log.
crc_sum() {
  local log="$out/$1/Testing/Temporary/LastTest.log"
  [ -f "$log" ] || { echo "compare: no test log in $out/$1" >&2; return 1; }
  tr -d '\r' <"$log" |
    sed -n "s/^\[ $2 \] \(cases [0-9]* to [0-9]*\)\(, variants .*\)\?, \(CRC sum [0-9A-F]*\)\$/\1, \3/p" |
    tail -n 1
}

status=0
for test in RastRandom RastViews; do
  expected=
  for tree in "${trees[@]}"; do
    sum=$(crc_sum "$tree" "$test")
    if [ -z "$sum" ]; then
      echo "compare: $tree: its last test run printed no $test CRC sum"
      status=1
      continue
    fi
    echo "compare: $tree $test random composites: $sum"
    if [ -z "$expected" ]; then
      expected=$sum
    elif [ "$sum" != "$expected" ]; then
      echo "compare: $tree differs from ${trees[0]} ($expected)"
      status=1
    fi
  done
done

# zuinterlace: every sample display with its defaults, one with another mask
# variant and viewing distance, and views of other sizes (the first picture),
# scaled up and down to two displays, composited by several threads.
work="$out/compare"
runs=()
for display in samples/displays/*.zudis; do
  runs+=("-d $display")
done
runs+=("-d samples/displays/default-lenticular-24in-1080p.zudis --variant 2 --distance 900")
runs+=("-d samples/displays/lenticular-32in-2160p.zudis --threads 3 $work/0.native.png $work/0.native.png")
runs+=("-d samples/displays/rear-barrier-15in-1200p.zudis $work/0.native.png $work/1.native.png")

rm -rf "$work"
mkdir -p "$work"
# The Windows tool takes "/..." for an option: absolute paths go as Z:/...,
# the drive Wine maps to the root.
run_exe() {
  local bits=$1 arg args=()
  shift
  for arg in "$@"; do
    case "$arg" in /*) args+=("Z:$arg") ;; *) args+=("$arg") ;; esac
  done
  (export ZU_WINE_BITS=$bits; source "$root/scripts/wine-env.sh"; zu_wine_prefix
   wine "$tree/bin/zuinterlace.exe" "${args[@]}" </dev/null)
}
for i in "${!runs[@]}"; do
  read -r -a args <<<"${runs[$i]}"
  "$out/native/bin/zuinterlace" -q "${args[@]}" -o "$work/$i.native.png"
  for bits in 32 64; do
    if ! run_exe "$bits" -q "${args[@]}" -o "$work/$i.win$bits.png"; then
      echo "compare: zuinterlace ${runs[$i]}: zuinterlace.exe ($bits-bit) failed"
      status=1
      continue
    fi
    if ! differing=$(compare -metric AE "$work/$i.native.png" "$work/$i.win$bits.png" null: 2>&1); then
      echo "compare: zuinterlace ${runs[$i]}: zuinterlace.exe ($bits-bit) differs in" \
        "$differing pixels (pictures in $work)"
      status=1
    fi
  done
done
for bits in 32 64; do
  (export ZU_WINE_BITS=$bits; source "$root/scripts/wine-env.sh"; wineserver -k || true)
done
if [ $status -eq 0 ]; then
  echo "compare: zuinterlace gives the same pixels natively and under Wine (${#runs[@]} pictures)"
fi
exit $status
