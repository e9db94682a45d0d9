#!/usr/bin/env bash
# Builds the Debian package from a Release build, installs it with apt-get as an operator would,
# tries the installed programs (the simulated reader answering the command-line tool on
# loopback, the window on a private X server, the manual pages), then removes the package and
# checks that nothing of it is left. The package is removed again on every way out.
# Needs root: it installs into the system.
# Usage: deb_package_test.sh [BUILD_DIR [BUILD_TYPE]], by default build/package in Release. A
# BUILD_DIR that is configured already (the test command's release build) is built and packaged
# as it is configured; the package holds the install tree only, whatever else the build makes.
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1
source tests/packaging/check.sh
build=${1:-build/package}
build_type=${2:-Release}
package=tagbench
app_id=com.orvanto.tagbench3

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: the package test installs $package system-wide with apt-get and needs root"
  exit 77
fi

export DEBIAN_FRONTEND=noninteractive
apt_get() { apt-get -o DPkg::Lock::Timeout=300 -y -q "$@"; }
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
not_installed() { ! installed "$1"; }

scratch=$(mktemp -d)
pids=()
new_packages=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  if installed "$package"; then
    echo "removing $package"
    apt_get purge "$package" "${new_packages[@]}" >/dev/null 2>&1
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A run that was killed may have left the package behind.
if installed "$package"; then
  echo "$package is installed already (an interrupted run?); removing it first"
  apt_get purge "$package" >/dev/null || exit 1
fi

echo "== building the package in $build"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" -DTAGBENCH_BUILD_TESTS=OFF \
    -DTAGBENCH_BUILD_BENCH=OFF >/dev/null || exit 1
fi
cmake --build "$build" --parallel "$(nproc)" || exit 1
rm -f "$build"/"$package"_*.deb
(cd "$build" && cpack -G DEB >/dev/null) || exit 1
debs=("$build"/"$package"_*.deb)
if [ ! -f "${debs[0]}" ] || [ "${#debs[@]}" -ne 1 ]; then
  echo "cpack made no single $package .deb"
  exit 1
fi
deb=$(realpath "${debs[0]}")
echo "   $deb"

version=$(dpkg-deb -f "$deb" Version)
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libqt6network6 libqt6svg6 libqt6charts6 libserialport0 libavahi-client3 libc6; do
  check "the package depends on $library, found in the programs" grep -q "\b$library\b" <<<"$depends"
done
check "the package suggests a broker and its clients for the bridge" \
  same "mosquitto, mosquitto-clients" "$(dpkg-deb -f "$deb" Suggests)"
check "the package ships the bridge unit and the copyright file" \
  same "2" "$(dpkg-deb -c "$deb" | grep -cE '/lib/systemd/system/tagbench-bridge@\.service$|/usr/share/doc/tagbench/copyright$')"

# What the installation adds, so that its removal can be checked against it.
mapfile -t new_packages < <(apt-get -s install "$deb" 2>/dev/null | sed -n 's/^Inst \([^ ]*\).*/\1/p' | grep -vx "$package")
echo "== installing with apt-get install ./$(basename "$deb")"
(cd "$(dirname "$deb")" && apt_get install "./$(basename "$deb")") >"$scratch/apt.log" 2>&1
check "apt-get installs the package" installed "$package"
if not_installed "$package"; then
  cat "$scratch/apt.log"
  finish_checks
  exit 1
fi
mapfile -t package_paths < <(dpkg -L "$package" 2>/dev/null)

check "the programs are on the PATH" \
  same "/usr/bin/tagbench /usr/bin/tagbench-cli /usr/bin/tagbench-sim" \
  "$(command -v tagbench tagbench-cli tagbench-sim | tr '\n' ' ' | sed 's/ $//')"
check "tagbench-cli --version names the package's version" \
  same "tagbench-cli ${version%%-*}" "$(tagbench-cli --version 2>&1)"
check "tagbench-sim --help lists its options" grep -q -- '--tcp' <(tagbench-sim --help 2>&1)

# The installed simulator answers the installed command-line tool, on a free loopback port.
tagbench-sim --tcp 127.0.0.1:0 >"$scratch/sim.out" 2>&1 &
pids+=($!)
port=""
for _ in $(seq 100); do
  port=$(sed -n 's/^Listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$scratch/sim.out")
  [ -n "$port" ] && break
  sleep 0.1
done
check "the installed tagbench-sim listens on loopback" test -n "$port"
check "the installed tagbench-cli identifies the installed simulator" \
  grep -q '"hardwareName":"KESTREL_LR"' <(tagbench-cli --tcp "127.0.0.1:$port" identify 2>&1)

check "man finds the manual page of tagbench-cli" \
  grep -q 'tagbench-cli - ' <(MANPAGER=cat MANWIDTH=100 man tagbench-cli 2>&1)
for page in tagbench tagbench-sim; do
  check "man finds the manual page of $page" same "/usr/share/man/man1/$page.1.gz" "$(man -w "$page" 2>&1)"
done

# The window, on a private X server that picks a free display itself. The program runs as an
# operator's would, with a home folder of its own that goes away with the test.
mkdir -p "$scratch/home" "$scratch/runtime" && chmod 700 "$scratch/runtime"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do
  grep -q '^[0-9]' "$scratch/display" 2>/dev/null && break
  sleep 0.1
done
display=":$(head -n1 "$scratch/display")"
HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" DISPLAY="$display" QT_QPA_PLATFORM=xcb \
  tagbench >"$scratch/tagbench.log" 2>&1 &
pids+=($!)
window=""
for _ in $(seq 200); do
  window=$(DISPLAY="$display" xwininfo -root -tree 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) "TagBench 3".*/\1/p' | head -n1)
  [ -n "$window" ] && break
  sleep 0.1
done
check "tagbench opens its window \"TagBench 3\"" test -n "$window"
startup_class=$(sed -n 's/^StartupWMClass=//p' "/usr/share/applications/$app_id.desktop")
check "the window's class is the menu entry's StartupWMClass ($startup_class)" \
  grep -q "WM_CLASS(STRING) = .*\"$startup_class\"$" <(DISPLAY="$display" xprop -id "${window:-0}" WM_CLASS 2>&1)
[ -n "$window" ] || cat "$scratch/tagbench.log"

echo "== removing the package"
for pid in "${pids[@]}"; do
  kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
done
pids=()
apt_get purge "$package" "${new_packages[@]}" >"$scratch/apt.log" 2>&1
check "apt-get removes the package" not_installed "$package"
left=()
for path in "${package_paths[@]}"; do
  # Folders such as /usr/bin are shared with other packages and stay.
  [ -e "$path" ] && [ ! -d "$path" ] && left+=("$path")
done
check "no file of the package is left" same "" "${left[*]}"
check "no program of the package is left on the PATH" same "" "$(command -v tagbench tagbench-cli tagbench-sim)"
check "no icon of the package is left" same "" "$(find /usr/share/icons/hicolor -name "$app_id.*" 2>/dev/null)"
for dependency in "${new_packages[@]}"; do
  check "the dependency $dependency that the installation brought is removed with it" not_installed "$dependency"
done

finish_checks
