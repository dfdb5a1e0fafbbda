#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time.
#   fuzz/run-fuzz.sh [SECONDS_PER_TARGET=600] [BUILD_DIR=build-fuzz]
# A target's dictionary (fuzz/<target>.dict) is used when there is one.
# Findings (crash-*, leak-*, timeout-*) are left in BUILD_DIR/findings/<target>/; the corpus grows
# in BUILD_DIR/corpus/<target>/. Prints the executions of each run at the end.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/.." && pwd)
seconds=${1:-600}
build=${2:-$source_dir/build-fuzz}
jobs=${FUZZ_JOBS:-1}
parallel=()
# With -jobs libFuzzer writes each job's output to fuzz-N.log in the current folder.
[ "$jobs" -gt 1 ] && parallel=(-jobs="$jobs" -workers="$jobs")

if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$source_dir" -B "$build" -DGESTAO_BUILD_FUZZ=ON -DBUILD_TESTING=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
build_jobs=$(nproc)
[ "$build_jobs" -gt 8 ] && build_jobs=8 # the machine is shared
cmake --build "$build" -j"$build_jobs" --target fuzz_wire fuzz_dispatch fuzz_make_corpus >/dev/null

bin="$build/bin"
"$bin/fuzz_make_corpus" "$build/seeds"
status=0
for target in wire dispatch; do
  mkdir -p "$build/corpus/$target" "$build/findings/$target"
  log="$build/fuzz_$target.log"
  dict=()
  [ -f "$here/$target.dict" ] && dict=(-dict="$here/$target.dict")
  echo "fuzz_$target: $seconds s, log in $log"
  ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
  "$bin/fuzz_$target" "$build/corpus/$target" "$build/seeds/$target" \
    -max_total_time="$seconds" -rss_limit_mb=4096 -max_len=65536 -timeout=20 \
    "${dict[@]}" "${parallel[@]}" -print_final_stats=1 \
    -artifact_prefix="$build/findings/$target/" >"$log" 2>&1 || status=1
  grep -E "^(Done|stat::number_of_executed_units|stat::peak_rss_mb)" "$log" || true
  findings=$(ls "$build/findings/$target" | wc -l)
  echo "fuzz_$target: $findings finding(s)"
done
exit $status
