#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each one for SECONDS (default 60) on its seed corpus,
# all of them at once.
# Inputs the run finds go to a scratch folder, not into the repository; a crash leaves its input
# in build/fuzz/findings/<target>/ and makes the script fail. Inputs reach past the 64 KiB line
# limit, and a target that takes more than 2 GB of memory has found a fault.
# Usage: fuzz/run.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(line_splitter at_parser uhf_lines hf_answers identification connection_settings
           config_elements csv_roundtrip epc_encoder bridge_command bridge_config profile
           replay_trace ndef)
fi

export QT_QPA_PLATFORM=offscreen CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
build=build/fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DTAGBENCH_FUZZ=ON -DTAGBENCH_BUILD_TESTS=OFF -DTAGBENCH_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]/#/fuzz_}"

# Leaks are findings too: a coroutine frame left suspended shows up here.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The targets run side by side, so the whole run takes SECONDS however many there are. Each
# one's status waits in its folder until the table below reads it.
for target in "${targets[@]}"; do
  work=$(mktemp -d)
  findings="$build/findings/$target"
  mkdir -p "$findings"
  log="$build/findings/$target.log"
  rm -f "$findings.status"
  {
  status=0
  if ! "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$findings/" -max_len=262144 -rss_limit_mb=2048 -timeout=10 \
      "$work" "fuzz/corpus/$target" \
      >"$log" 2>&1; then
    status=1
  fi
  rm -rf "$work"
  echo "$status" >"$findings.status"
  } &
done
wait

failed=0
printf '%-22s %12s %10s %8s %8s\n' target executions exec/s cov features
for target in "${targets[@]}"; do
  findings="$build/findings/$target"
  log="$build/findings/$target.log"
  if [ "$(cat "$findings.status" 2>/dev/null)" != 0 ]; then
    failed=1
    echo "$target: FOUND A FAULT, see $log and $findings/" >&2
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  stats=$(grep -E '^#[0-9]+' "$log" | tail -1)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$stats")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$stats")
  printf '%-22s %12s %10s %8s %8s\n' "$target" "${runs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}"
done
exit $failed
