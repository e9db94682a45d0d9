#!/usr/bin/env bash
# Builds and starts TagBench 3. Without a reader at hand, a simulated reader listens on
# 127.0.0.1:10001 (pass --no-sim to skip it); connect to it from the connection dialog.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Let compiler caches hit across clones of the repository in other folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAGBENCH_BUILD_TESTS=OFF -DTAGBENCH_BUILD_BENCH=OFF >/dev/null
cmake --build build/release --parallel "$(nproc)"

sim_pid=""
if [ "${1:-}" != "--no-sim" ]; then
  build/release/tools/reader-sim/tagbench-sim --tcp 127.0.0.1:10001 &
  sim_pid=$!
  trap 'kill "$sim_pid" 2>/dev/null || true' EXIT
fi
build/release/src/app/tagbench
