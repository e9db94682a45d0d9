#!/usr/bin/env bash
# Builds and runs the whole test suite: the release build of what users run with a smoke check
# and one short run of each benchmark, the tests as a normal build, the Debian package built,
# installed, tried and removed (as root), every fuzz target for 30 s, then the tests again under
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
echo "== Debian package: built in Release, installed with apt-get, tried and removed"
bash tests/packaging/deb_package_test.sh build/package
echo "== fuzz targets, 30 s each"
bash fuzz/run.sh 30
echo "== test suite under AddressSanitizer and UndefinedBehaviorSanitizer"
run_suite build/asan -DTAGBENCH_BUILD_BENCH=OFF -DTAGBENCH_SANITIZE=ON
