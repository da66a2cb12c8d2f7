#!/bin/sh
# Installs what is missing, configures, builds and runs every test through CTest.
set -e
cd "$(dirname "$0")/.."
. scripts/configure.sh
cmake --build "$BUILD_DIR" -j "$JOBS"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" --timeout 600
