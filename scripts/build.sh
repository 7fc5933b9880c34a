#!/usr/bin/env bash
# Configures and builds kovrel, the simulator and the tests into build/.
# --clean builds from scratch.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--clean" ]; then rm -rf build; fi
# Line tables are what a test's stack trace needs; full debug information
# would make the build from scratch a third slower.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >/dev/null
cmake --build build --parallel "$(nproc)"
