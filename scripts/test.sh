#!/usr/bin/env bash
# Builds and runs everything CI runs, fastest answers first:
#  1. the checks: co_await shapes that g++ 12 miscompiles, includes across layers, formatting;
#  2. the quick tier: the libraries and the headless test programs (the layers below the
#     screens) built with AddressSanitizer and UndefinedBehaviorSanitizer and run with leak
#     detection on;
#  3. the rest: the release build that users run, with a smoke check of the programs, one short
#     run of each benchmark and the tests; the Debian package made from that same build,
#     installed, tried and removed (as root; skipped otherwise); every fuzz target for 30 s, side
#     by side; the other test programs under the sanitizers.
# Every stage prints its name and wall time as it ends, and a table of all of them closes the
# run. A failed stage does not stop the ones that do not need it; the exit status is non-zero
# when any stage that ran failed. Installs what it needs first.
# Usage: scripts/test.sh [--quick]   (--quick: the checks and the quick tier only)
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1

quick=0
case ${1:-} in
  --quick) quick=1 ;;
  '') ;;
  *) echo "usage: scripts/test.sh [--quick]" >&2; exit 2 ;;
esac

bash scripts/install-deps.sh || exit 1

jobs=$(nproc)
test_jobs=$((jobs * 2))
# Test programs create a QApplication, also when ctest lists their tests.
export QT_QPA_PLATFORM=offscreen
# Let compiler caches hit across clones of the repository in other folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true

names=() results=() times=()
failed=0
# A stage's command exits with this when it cannot run here (the package test without root).
skip_status=77

duration() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }

# stage NAME COMMAND...: runs COMMAND, then prints and records how it ended and how long it took.
stage() {
  local name=$1 start status result
  shift
  echo "== $name"
  start=$SECONDS
  "$@"
  status=$?
  case $status in
    0) result=passed ;;
    "$skip_status") result=skipped ;;
    *) result=FAILED; failed=1 ;;
  esac
  names+=("$name") results+=("$result") times+=($((SECONDS - start)))
  echo "== $name: $result in $(duration $((SECONDS - start)))"
  [ "$result" != FAILED ]
}

# skip NAME REASON: records a stage that does not run because one it needs failed.
skip() {
  names+=("$1") results+=("not run") times+=(0)
  echo "== $1: not run, $2"
}

summary() {
  local i total=0
  echo
  printf '%-48s %-8s %8s\n' stage result time
  for i in "${!names[@]}"; do
    printf '%-48s %-8s %8s\n' "${names[$i]}" "${results[$i]}" "$(duration "${times[$i]}")"
    total=$((total + times[i]))
  done
  printf '%-48s %-8s %8s\n' total "$([ "$failed" -eq 0 ] && echo passed || echo FAILED)" \
    "$(duration "$total")"
}

run_tests() {
  local dir=$1
  shift
  # Each test's time limit is the build's default (600 s; the reconnect storm takes a few
  # minutes under the sanitizers on two cores); `ctest --timeout N` by hand sets another.
  # Most test programs spend their time waiting on the reader dialogue's fixed pauses, not on
  # a core, so twice as many run at once as there are cores.
  (cd "$dir" && ctest --output-on-failure --parallel "$test_jobs" "$@")
}

configure_asan() {
  # Line tables are all the sanitizers' reports need; full debug information would triple the
  # build's size (some 25 GB) and its link times.
  cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
    -DTAGBENCH_BUILD_BENCH=OFF -DTAGBENCH_SANITIZE=ON >/dev/null && cmake --build build/asan --parallel "$jobs" "$@"
}

stage "checks: co_await shapes" bash scripts/check-coroutine-shapes.sh
stage "checks: includes across layers" bash scripts/check-layers.sh
stage "checks: formatting" bash scripts/check-format.sh
if stage "quick: sanitizer build of the headless tests" configure_asan --target headless_tests; then
  stage "quick: headless tests, sanitizers and leaks" run_tests build/asan -L headless
else
  skip "quick: headless tests, sanitizers and leaks" "its build failed"
fi

if [ "$quick" -eq 0 ]; then
  if stage "release build, smoke check, benchmarks" bash scripts/release-check.sh; then
    stage "release tests" run_tests build/release
    # Without root it says why in one line and ends with the skip status.
    stage "Debian package from the release build" bash tests/packaging/deb_package_test.sh build/release
  else
    skip "release tests" "the release build failed"
    skip "Debian package from the release build" "the release build failed"
  fi
  stage "fuzz targets, 30 s side by side" bash fuzz/run.sh 30
  if stage "sanitizer build of the rest" configure_asan; then
    stage "other tests, sanitizers and leaks" run_tests build/asan -LE headless
  else
    skip "other tests, sanitizers and leaks" "its build failed"
  fi
fi

summary
exit "$failed"
