#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it on the built-in
# simulated device. Extra arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh
./scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
exec build/navk-manager --simulate "$@"
