#!/usr/bin/env bash
# Installs the Debian 12 packages Navk-Manager needs to build, test and run.
# Idempotent and silent when everything is already there.
set -euo pipefail

packages=(
  # Build: compiler, CMake, and the libraries and tools the build reads.
  g++ cmake make pkg-config
  qt6-base-dev qt6-charts-dev libgl1-mesa-dev
  libqt6opengl6-dev  # Qt6Charts' CMake files need Qt6OpenGL's; qt6-base-dev only recommends it
  libcjson-dev libftdi1-dev gettext
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  help2man           # the navk-manager(1) manual page, from its --help
  # The emulated-adapter tests (tests/emulated) build against libumockdev
  # and run under umockdev's preload library, which the package umockdev holds.
  umockdev libumockdev-dev
  # Qt's own texts in the standard dialogs ("Ja"/"Nein", the file dialogs) in
  # the program's language: the running window and its language tests.
  qt6-translations-l10n
  # The window tests on a real X server (tests/x11) and the screenshots in
  # docs/images: a virtual X server and a window manager.
  xvfb xauth openbox
  # tests/x11/close-while-polling.sh drives the program itself there: clicks
  # and keys (xdotool), and a close request through the window manager
  # (wmctrl), as the operator's close button makes it.
  xdotool wmctrl
  # CI's checks: what the builds read (scripts/check-packages.sh), and the
  # Debian package (dpkg-shlibdeps for its Depends, lintian, appstreamcli).
  strace dpkg-dev lintian appstream
  # scripts/fuzz.sh: the libFuzzer targets are built with clang, whose fuzzer
  # runtime comes with libclang-rt-14-dev (clang only recommends it)
  clang libclang-rt-14-dev
  # scripts/tsan.sh: the ThreadSanitizer build (NAVK_TSAN) links gcc's
  # runtime of it
  libtsan2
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
