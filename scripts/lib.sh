# Shared by scripts/run and scripts/test: install what is missing, then build.
set -euo pipefail

HALVEX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
HALVEX_BUILD_DIR=${HALVEX_BUILD_DIR:-$HALVEX_ROOT/build}
# Paths relative to the checkout, so clones in other folders share the compiler cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$HALVEX_ROOT}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}

HALVEX_PACKAGES=(
  cmake g++ pkg-config
  qt6-base-dev qt6-serialport-dev libqt6sql6-sqlite qt6-image-formats-plugins libqt6svg6
  libexiv2-dev sqlite3 libsqlite3-dev
  libimage-exiftool-perl poppler-utils fonts-dejavu-core python3
  desktop-file-utils appstream
  valgrind ccache
  libraw-dev liblcms2-dev libtiff-dev
)

halvex_install_packages() {
  local missing=()
  for pkg in "${HALVEX_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

halvex_build() {
  cmake -S "$HALVEX_ROOT" -B "$HALVEX_BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$HALVEX_BUILD_DIR" -j "$(nproc)"
}
