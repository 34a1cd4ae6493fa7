#!/usr/bin/env bash
# Runs bench_thumbnails against ImageMagick, which only this benchmark needs:
# it is installed here when missing, not by scripts/run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${HALVEX_BUILD_DIR:-$root/build}

if ! dpkg-query -W -f='${Status}' imagemagick 2>/dev/null | grep -q "install ok installed"; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends imagemagick
fi
# The packaged program itself, not whatever "convert" comes first in PATH.
convert=/usr/bin/convert
for candidate in /usr/bin/convert-im6.q16 /usr/bin/convert-im7.q16 /usr/bin/magick; do
  if [ -x "$candidate" ]; then convert=$candidate; break; fi
done

[ -x "$build/bin/bench_thumbnails" ] || cmake --build "$build" --target bench_thumbnails -j2
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/bin/bench_thumbnails" --convert "$convert" "$@"
