#!/bin/sh
# Installs the build into a temporary prefix, checks the desktop files with
# their validators and starts the installed programs from there.
# Usage: check_install.sh BUILD_DIR APP_ID DATA_FILE
set -eu
build=$1
app_id=$2
data_file=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/usr
cmake --install "$build" --prefix "$prefix" >/dev/null

for file in bin/halvex bin/halvex-cli \
            share/halvex/Database/filmdata_template.db share/halvex/Database/csm.db share/halvex/legal.txt \
            "share/applications/$app_id.desktop" "share/icons/hicolor/scalable/apps/$app_id.svg" \
            "share/metainfo/$app_id.metainfo.xml"; do
  [ -f "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done

desktop-file-validate "$prefix/share/applications/$app_id.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/$app_id.metainfo.xml"

# The installed command line finds the template database under share/halvex.
export HALVEX_DATA_DIR="$work/cli-home"
"$prefix/bin/halvex-cli" version
"$prefix/bin/halvex-cli" import "$data_file" | tee "$work/cli.out"
grep -q "imported as" "$work/cli.out"
[ -f "$HALVEX_DATA_DIR/filmdata.db" ] || { echo "halvex-cli made no film database"; exit 1; }
# Listed by the program alone, then with the commands module for its help.
[ "$("$prefix/bin/halvex-cli" films | wc -l)" -gt 0 ] || { echo "halvex-cli films listed nothing"; exit 1; }
"$prefix/bin/halvex-cli" films --help | grep -q "Lists the films"

# The installed window program starts, opens its library, and ends on SIGTERM.
export HALVEX_DATA_DIR="$work/gui-home"
"$prefix/bin/halvex" -platform offscreen &
pid=$!
tries=0
while [ ! -f "$HALVEX_DATA_DIR/filmdata.db" ]; do
  tries=$((tries + 1))
  if [ $tries -gt 300 ] || ! kill -0 $pid 2>/dev/null; then
    echo "halvex did not open its library"
    kill $pid 2>/dev/null || true
    exit 1
  fi
  sleep 0.1
done
sleep 0.5
kill -TERM $pid
status=0
wait $pid || status=$?
[ $status -eq 0 ] || { echo "halvex ended with status $status"; exit 1; }
echo "installed programs run"
