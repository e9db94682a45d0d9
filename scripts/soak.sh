#!/usr/bin/env bash
# Soak run of the desktop program (on demand, not in CI): a continuous inventory at 5,000
# sightings per second over 20,000 tags with CSV logging on, for MINUTES (default 30). Resident
# memory and CPU of the program are sampled every 10 s into soak.csv and drawn into soak.png in
# OUT (default build/soak). Fails when resident memory after the first minute grows by more
# than 10 %.
# Usage: scripts/soak.sh [MINUTES] [OUT]
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-30}
out=${2:-build/soak}
mkdir -p "$out"
out=$(cd "$out" && pwd)

export QT_QPA_PLATFORM=offscreen CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
build=build/soak-rel
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAGBENCH_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target tagbench-sim ui_soak_main_window_test

home=$(mktemp -d)
sim_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT

# A one-antenna reader, so that every one of the tags is in the field of the inventory.
coproc SIM { exec "$build/tools/reader-sim/tagbench-sim" --model MINNOWG2_V2 --tcp 127.0.0.1:0 \
  --tags 20000 --rate 5000; }
sim_pid=$SIM_PID
read -r first <&"${SIM[0]}"
port=${first##*:}

HOME="$home" TAGBENCH_SOAK_PORT="$port" TAGBENCH_SOAK_SECONDS=$((minutes * 60)) \
  "$build/tests/ui_soak_main_window_test" --gtest_also_run_disabled_tests \
  --gtest_filter='Soak.*' >"$out/program.log" 2>&1 &
app_pid=$!
until grep -q 'soak running' "$out/program.log"; do
  kill -0 "$app_pid" 2>/dev/null || { cat "$out/program.log"; exit 1; }
  sleep 1
done

tick=$(getconf CLK_TCK)
echo "seconds,rss_kib,cpu_percent" >"$out/soak.csv"
start=$(date +%s)
last_cpu=""
last_time=$start
while kill -0 "$app_pid" 2>/dev/null; do
  now=$(date +%s)
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$app_pid/status" 2>/dev/null) || break
  cpu=$(awk '{print $14 + $15}' "/proc/$app_pid/stat" 2>/dev/null) || break
  if [ -n "$last_cpu" ] && [ "$now" -gt "$last_time" ]; then
    percent=$(( (cpu - last_cpu) * 100 / tick / (now - last_time) ))
  else
    percent=0
  fi
  echo "$((now - start)),$rss,$percent" >>"$out/soak.csv"
  last_cpu=$cpu
  last_time=$now
  sleep 10
done
wait "$app_pid" && status=0 || status=$?
cat "$out/program.log" | grep -E 'rows|OK|FAILED' || true
if ! grep -q '^rows 20000,' "$out/program.log"; then
  echo "the table does not hold one row for each of the 20,000 tags" >&2
  status=1
fi

gnuplot <<PLOT
set datafile separator ","
set terminal pngcairo size 1000,500
set output "$out/soak.png"
set title "Soak: continuous inventory, 5,000 sightings/s, 20,000 tags, CSV logging"
set xlabel "seconds"
set ylabel "resident memory (MiB)"
set y2label "CPU (%)"
set y2tics
set ytics nomirror
plot "$out/soak.csv" using 1:(\$2/1024) skip 1 with lines title "RSS", \
     "$out/soak.csv" using 1:3 skip 1 axes x1y2 with lines title "CPU"
PLOT

# Growth of resident memory after the first minute.
awk -F, 'NR > 1 && $1 >= 60 { if (base == "") base = $2; last = $2; if ($2 > peak) peak = $2 }
         END { if (base == "") { print "run shorter than a minute"; exit 0 }
               growth = (last - base) * 100 / base
               printf "RSS at 1 min %d KiB, at end %d KiB, peak %d KiB, growth %.1f %%\n", base, last, peak, growth
               if (growth > 10) exit 1 }' "$out/soak.csv"
exit "$status"
