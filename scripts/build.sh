#!/usr/bin/env bash
# Configures and builds kovrel, the simulator and the tests into build/.
# --clean builds from scratch.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--clean" ]; then rm -rf build; fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel "$(nproc)"
