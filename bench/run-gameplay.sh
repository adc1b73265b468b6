#!/usr/bin/env bash
# Gameplay figures: play to the first question (goal under 1.6 s), logic CPU per frame (goal under 1 ms).
set -euo pipefail
exec "$BUILD/bin/bench_gameplay"
