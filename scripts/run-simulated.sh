#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it on the built-in
# simulated device. Extra arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" >/dev/null
if [ ! -x build/navk-manager ]; then
  echo "navk-manager: the window program is not built yet (it arrives with the main window); the tests run with scripts/test.sh"
  exit 1
fi
exec build/navk-manager --simulate "$@"
