#!/usr/bin/env bash
# Installs what is missing, builds, and starts kovrel on the demo portal.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
exec build/kovrel --demo "$@"
