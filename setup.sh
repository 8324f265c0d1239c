#!/usr/bin/env bash
# Installs what TORVE needs on Debian 12, builds it, and then either opens it on the
# demo campaign (run) or runs every test (test).
set -euo pipefail
cd "$(dirname "$0")"
what=${1:-run}

packages=(build-essential cmake pkg-config libsdl2-dev libfreetype-dev libfontconfig-dev
  libpng-dev fonts-liberation2 libgtest-dev googletest libbenchmark-dev libfftw3-dev
  xvfb xdotool x11-utils x11-apps imagemagick groff-base man-db desktop-file-utils
  libxml2-utils dpkg-dev binutils)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

jobs=$(nproc)
case "$what" in
  run)
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build -j"$jobs" --target torve demo
    cd build/demo
    exec ../torve
    ;;
  test)
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build -j"$jobs"
    (cd build && ctest --output-on-failure -j"$jobs")
    # Once more under AddressSanitizer and UBSan: optimised lightly and with line tables
    # only, which keeps stack traces readable and compiles in half the time of -O2 -g.
    cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="-O1 -g1" \
      -DTORVE_SANITIZE=ON -DTORVE_BENCH=OFF >/dev/null
    cmake --build build-asan -j"$jobs"
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    (cd build-asan && ctest --output-on-failure -j"$jobs")
    ;;
  *)
    echo "usage: bash setup.sh run|test" >&2
    exit 2
    ;;
esac
