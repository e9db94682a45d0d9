#!/usr/bin/env bash
# Builds and runs the whole test suite: the release build that users run, with a smoke check of
# the programs, one short run of each benchmark and the tests; the Debian package built,
# installed, tried and removed (as root); every fuzz target for 30 s; then the tests again in a
# debug build under AddressSanitizer and UndefinedBehaviorSanitizer. Installs what it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
# Test programs create a QApplication, also when ctest lists their tests.
export QT_QPA_PLATFORM=offscreen
# Let compiler caches hit across clones of the repository in other folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
run_tests() {
  (cd "$1" && ctest --output-on-failure --parallel "$jobs" --timeout 300)
}

echo "== co_await shapes that g++ 12 miscompiles, includes across layers"
bash scripts/check-coroutine-shapes.sh
bash scripts/check-layers.sh
echo "== release build, smoke check and short benchmark runs"
bash scripts/release-check.sh
echo "== test suite (release build)"
run_tests build/release
echo "== Debian package: built in Release, installed with apt-get, tried and removed"
bash tests/packaging/deb_package_test.sh build/package
echo "== fuzz targets, 30 s each"
bash fuzz/run.sh 30
echo "== test suite under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAGBENCH_BUILD_BENCH=OFF \
  -DTAGBENCH_SANITIZE=ON >/dev/null
cmake --build build/asan --parallel "$jobs"
run_tests build/asan
