#!/bin/sh
# Installs what is missing, configures, builds and runs every test through CTest.
set -e
cd "$(dirname "$0")/.."
sh scripts/setup.sh
BUILD_DIR=${ORV_BUILD_DIR:-build}
JOBS=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR" -j "$JOBS"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" --timeout 600
