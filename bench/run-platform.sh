#!/bin/sh
# Engine clock: cost of one frame with 500 live tweens and 200 suspended routines (goal: under 0.5 ms).
set -e
exec "$BUILD/bin/bench_loop" "$@"
