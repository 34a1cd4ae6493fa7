#!/usr/bin/env bash
# Runs bench_contact_sheet --dng against exiftool and vipsthumbnail, which
# only this benchmark needs: libvips-tools is installed here when missing,
# not by scripts/run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${HALVEX_BUILD_DIR:-$root/build}

if ! dpkg-query -W -f='${Status}' libvips-tools 2>/dev/null | grep -q "install ok installed"; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends libvips-tools
fi

[ -x "$build/bin/bench_contact_sheet" ] || cmake --build "$build" --target bench_contact_sheet -j2
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/bin/bench_contact_sheet" --dng \
  --exiftool /usr/bin/exiftool --vipsthumbnail /usr/bin/vipsthumbnail "$@"
