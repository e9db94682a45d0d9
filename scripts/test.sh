#!/usr/bin/env bash
# Builds and runs the whole test suite: the release build of what users run with a smoke check
# and one short run of each benchmark, then the tests once as a normal build and once under
# AddressSanitizer and UndefinedBehaviorSanitizer. Installs what it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
# Test programs create a QApplication, also when ctest lists their tests.
export QT_QPA_PLATFORM=offscreen
# Let compiler caches hit across clones of the repository in other folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug "$@" >/dev/null
  cmake --build "$dir" --parallel "$jobs"
  (cd "$dir" && ctest --output-on-failure --parallel "$jobs" --timeout 300)
}

echo "== release build, smoke check and short benchmark runs"
bash scripts/release-check.sh
echo "== test suite"
run_suite build/test -DTAGBENCH_BUILD_BENCH=OFF
echo "== the main window against the simulator, short benchmark run"
cmake -S . -B build/test -DTAGBENCH_BUILD_BENCH=ON >/dev/null
cmake --build build/test --target main_window_view_bench --parallel "$jobs"
build/test/bench/main_window_view_bench --short
echo "== test suite under AddressSanitizer and UndefinedBehaviorSanitizer"
run_suite build/asan -DTAGBENCH_BUILD_BENCH=OFF -DTAGBENCH_SANITIZE=ON
