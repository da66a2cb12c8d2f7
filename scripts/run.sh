#!/bin/sh
# Installs what is missing, configures, builds vesku1 and starts it on the bundled example
# sample. Needs a graphical display (X11 or Wayland); without one it says so and stops.
set -e
cd "$(dirname "$0")/.."
sh scripts/setup.sh
BUILD_DIR=${ORV_BUILD_DIR:-build}
JOBS=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR" -j "$JOBS" --target vesku1
PROGRAM="$BUILD_DIR/app/vesku1"
EXAMPLE="examples/example.smp"

if [ -z "$DISPLAY" ] && [ -z "$WAYLAND_DISPLAY" ] && [ -z "$QT_QPA_PLATFORM" ]; then
    echo "run: vesku1 is built ($PROGRAM), but this machine has no display to show it on:" >&2
    echo "run: neither DISPLAY (X11) nor WAYLAND_DISPLAY is set." >&2
    echo "run: start it from a desktop session:  $PROGRAM $EXAMPLE" >&2
    exit 1
fi

if [ -f "$EXAMPLE" ]; then
    exec "$PROGRAM" "$EXAMPLE"
fi
echo "run: $EXAMPLE not found; starting with an empty sample" >&2
exec "$PROGRAM"
