#!/usr/bin/env bash
# Speed figures of the hosted-backend stand-in (see bench/cloud/bench_cloud.cpp); BUILD is the build dir.
set -euo pipefail
BUILD="${BUILD:?BUILD must name the build directory}"
exec "$BUILD/bin/bench_cloud" "$@"
