#!/usr/bin/env bash
# Installs what is missing, builds what the demo runs, and starts kovrel on the
# demo portal.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# Only kovrel and the simulator, without the test suites (half of the build),
# in a folder of their own so that the test build in build/ stays as it is.
cmake -S . -B build-demo -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOVREL_BUILD_TESTS=OFF >/dev/null
cmake --build build-demo --parallel "$(nproc)" --target kovrel veltrano-sim
exec build-demo/kovrel --demo "$@"
