#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/*_fuzz.cpp) natively with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer in $ZU_BUILD/fuzz, and runs
# each one for a bounded time on its seed corpus fuzz/corpus/<name>/ (the
# target's name without "_fuzz"). New inputs go to a scratch corpus in the
# build tree, never into the repository; a crash leaves its input there and
# fails the script.
#   ZU_FUZZ_SECONDS  seconds per target (default 60)
#   ZU_FUZZ_JOBS     parallel fuzzing processes per target (default 1; more
#                    than 1 runs libFuzzer's workers, logs in the build tree)
# Arguments name the targets to run (default: all).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
out=${ZU_BUILD:-build}
case "$out" in /*) ;; *) out="$root/$out" ;; esac
seconds=${ZU_FUZZ_SECONDS:-60}
jobs=${ZU_FUZZ_JOBS:-1}

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/*_fuzz.cpp; do
    [ -e "$source" ] || continue
    name=$(basename "$source" .cpp)
    targets+=("$name")
  done
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no targets"
  exit 0
fi

CC=clang CXX=clang++ cmake -S . -B "$out/fuzz" -G Ninja -DZUSDK_FUZZ=ON -DZUSDK_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$out/fuzz" --target "${targets[@]}"

status=0
for target in "${targets[@]}"; do
  seeds="fuzz/corpus/${target%_fuzz}"
  work="$out/fuzz/corpus/$target"
  artifacts="$out/fuzz/artifacts/$target/"
  mkdir -p "$work" "$artifacts" "$seeds"
  echo "fuzz: $target for ${seconds}s"
  parallel=()
  if [ "$jobs" -gt 1 ]; then parallel=(-jobs="$jobs" -workers="$jobs"); fi
  if ! (cd "$out/fuzz" && "bin/$target" -max_total_time="$seconds" "${parallel[@]}" \
      -print_final_stats=1 -artifact_prefix="$artifacts" "$work" "$root/$seeds" \
      >"$out/fuzz/$target.log" 2>&1); then
    echo "fuzz: $target FAILED, inputs in $artifacts"
    tail -n 60 "$out/fuzz/$target.log"
    status=1
  else
    grep -E '^stat::(number_of_executed_units|peak_rss_mb)|^#[0-9]+ *DONE' \
      "$out/fuzz/$target.log" | sed "s/^/fuzz: $target /" || true
  fi
done
exit $status
