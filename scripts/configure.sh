# Read by run.sh and test.sh from the top of the tree: installs what is missing and
# configures the build folder ($ORV_BUILD_DIR, default build). Sets BUILD_DIR and JOBS.
sh scripts/setup.sh
BUILD_DIR=${ORV_BUILD_DIR:-build}
JOBS=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
