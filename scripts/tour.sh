#!/bin/sh
# Renders every screen and view of the tour with demo data to PNG files, at 375 x 667 points and
# at 2x: build/default/tour/<name>.png and <name>@2x.png. Arguments: an optional name filter.
# Fails when an entry crashes or draws nothing (its picture all one colour; tour names it).
set -eu
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null 2>&1 || cmake --preset default >/dev/null
cmake --build --preset default --target tour
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" build/default/tools/tour/tour build/default/tour "$@"
