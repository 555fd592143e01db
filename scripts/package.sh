#!/usr/bin/env bash
# Builds the Debian package from a build folder and checks it:
#   scripts/package.sh [BUILD-DIR]        (default: build)
# lintian must report no error, and the AppStream metadata must validate.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}

rm -f "$dir"/navk-manager_*.deb
if ! (cd "$dir" && cpack -G DEB >cpack.log 2>&1); then cat "$dir/cpack.log"; exit 1; fi
deb=$(ls "$dir"/navk-manager_*.deb)
# lintian warns that it runs as root (as CI does); that line is no finding.
lintian --fail-on error "$deb" 2>&1 | { grep -v 'running with root privileges' || true; }
appstreamcli validate --no-net --pedantic "$dir"/packaging/*.metainfo.xml >/dev/null
echo "package: $deb ($(du -k "$deb" | cut -f1) KiB), lintian and appstreamcli without errors"
