#!/usr/bin/env bash
# Installs what is missing, builds from scratch and runs every test, side by
# side: most of a test's time is spent waiting on scaled timers and on the
# browser, so more tests than cores keep the machine busy. Extra arguments go
# to ctest (-L unit, -R tst_login, ...). KOVREL_TEST_JOBS sets how many tests
# run at once.
set -euo pipefail
cd "$(dirname "$0")/.."

start=$SECONDS
phase() { printf '%s: %d min %02d s\n' "$1" $(($2 / 60)) $(($2 % 60)); }

scripts/install-deps.sh
installed=$SECONDS
scripts/build.sh --clean
built=$SECONDS

status=0
(cd build && ctest --output-on-failure --timeout 900 -j "${KOVREL_TEST_JOBS:-8}" "$@") || status=$?
done=$SECONDS

echo
phase "install check" $((installed - start))
phase "build from scratch" $((built - installed))
phase "tests" $((done - built))
phase "total" $((done - start))
exit $status
