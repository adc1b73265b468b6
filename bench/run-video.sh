#!/usr/bin/env bash
# Video pipeline figures: preparation time per slot with each player and resolver, memory of three slots.
set -euo pipefail
exec "$BUILD/bin/bench_video"
