#!/usr/bin/env bash
# Installs every package the build, the program and the test suite need.
# Idempotent: packages already present are left alone.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config git ccache
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-qpa-plugins
  # Qt Charts' CMake package looks for Qt OpenGL's, which qt6-charts-dev does not pull in.
  qt6-charts-dev libqt6charts6 libqt6opengl6-dev
  qcoro-qt6-dev
  libserialport-dev
  libavahi-client-dev avahi-daemon avahi-utils dbus
  nlohmann-json3-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  socat iproute2 util-linux python3 python3-zeroconf
  xvfb xauth x11-utils fonts-dejavu-core
  at-spi2-core python3-pyatspi
  librsvg2-bin desktop-file-utils appstream man-db file binutils dpkg-dev
  clang clang-format libclang-rt-14-dev gnuplot-nox
  libmosquitto-dev mosquitto mosquitto-clients openssl
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
