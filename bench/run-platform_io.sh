#!/bin/sh
# Engine-layer services: JSON mapper on a 100-row leaderboard (goal: read or write under 1 ms) and the
# redaction every log line passes through (goal: under 20 us a line).
set -e
exec "$BUILD/bin/bench_platform_io" "$@"
