#!/bin/sh
# Installs what is missing, configures, builds vesku1 and starts it on the bundled example
# sample. Needs a graphical display (X11, or XWayland on a Wayland desktop); without one
# it says so and stops.
set -e
cd "$(dirname "$0")/.."
. scripts/configure.sh
cmake --build "$BUILD_DIR" -j "$JOBS" --target vesku1
PROGRAM="$BUILD_DIR/app/vesku1"
EXAMPLE="examples/example.smp"

# The program shows itself through X11 (also XWayland on a Wayland desktop); a platform
# chosen by hand in QT_QPA_PLATFORM is taken as it is.
if [ -z "$DISPLAY" ] && [ -z "$QT_QPA_PLATFORM" ]; then
    echo "run: vesku1 is built ($PROGRAM), but there is no display to show it on:" >&2
    echo "run: DISPLAY is not set (no X11 or XWayland session)." >&2
    echo "run: start it from a desktop session:  $PROGRAM $EXAMPLE" >&2
    exit 1
fi

if [ -f "$EXAMPLE" ]; then
    exec "$PROGRAM" "$EXAMPLE"
fi
echo "run: $EXAMPLE not found; starting with an empty sample" >&2
exec "$PROGRAM"
