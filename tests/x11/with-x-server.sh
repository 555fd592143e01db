#!/usr/bin/env bash
# Runs a window test program on a virtual X server: its *WithoutWindowManager*
# tests first, then, under the openbox window manager, its
# *UnderWindowManager* tests.
#   with-x-server.sh TEST-PROGRAM
set -euo pipefail
program=$1
scratch=$(mktemp -d)
. "$(dirname "$0")/x-server.sh"
cleanup() {
  stop_x_server
  rm -rf "$scratch"
}
trap cleanup EXIT

start_xvfb
"$program" --gtest_filter='*WithoutWindowManager*'

start_openbox
"$program" --gtest_filter='*UnderWindowManager*'
