#!/usr/bin/env bash
# Builds the release configuration of everything (program, command-line tool, simulator, tests
# and benchmarks), then checks what the run command starts: the simulator answers, the
# command-line tool identifies it, the program shows its window; then runs each benchmark once
# in its short mode. The test command runs the tests of this build afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."

dir=build/release
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAGBENCH_BUILD_TESTS=ON \
  -DTAGBENCH_BUILD_BENCH=ON >/dev/null
cmake --build "$dir" --parallel "$(nproc)"

work=$(mktemp -d)
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "release check: $*" >&2; exit 1; }

# The simulator picks a free port and says which.
"$dir/tools/reader-sim/tagbench-sim" --tcp 127.0.0.1:0 >"$work/sim.out" 2>&1 &
sim_pid=$!
address=""
for _ in $(seq 100); do
  address=$(sed -n 's/^Listening on \(127\.0\.0\.1:[0-9]*\)$/\1/p' "$work/sim.out")
  [ -n "$address" ] && break
  kill -0 "$sim_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$address" ] || fail "the simulator did not listen: $(cat "$work/sim.out")"
echo "release check: simulator listening on $address"

HOME="$work" "$dir/tools/cli/tagbench-cli" --tcp "$address" identify >"$work/identify.json" \
  || fail "tagbench-cli identify failed"
grep -q '"firmwareName":"[^"]' "$work/identify.json" \
  || fail "tagbench-cli identify printed no firmware name: $(cat "$work/identify.json")"
echo "release check: tagbench-cli identified $(cat "$work/identify.json")"

bash scripts/window-check.sh "TagBench 3" "$dir/src/app/tagbench"

for bench in "$dir"/bench/*_bench; do
  echo "release check: $(basename "$bench") (short run)"
  TAGBENCH_BENCH_SHORT=1 QT_QPA_PLATFORM=offscreen "$bench" >"$work/bench.out" 2>&1 \
    || { cat "$work/bench.out" >&2; fail "$(basename "$bench") failed"; }
  grep -q "ERROR OCCURRED" "$work/bench.out" \
    && { cat "$work/bench.out" >&2; fail "$(basename "$bench") reported an error"; }
done
echo "release check: passed"
