#!/usr/bin/env bash
# Installs the Debian 12 packages Navk-Manager needs to build, test and run.
# Idempotent and silent when everything is already there.
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  qt6-base-dev qt6-charts-dev libgl1-mesa-dev
  libcjson-dev libftdi1-dev gettext
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth binutils
  # scripts/fuzz.sh: the libFuzzer targets are built with clang, whose fuzzer
  # runtime comes with libclang-rt-14-dev (clang only recommends it)
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
