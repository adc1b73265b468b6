#!/usr/bin/env bash
# The accounts client's end-to-end figures: experience-list query p99, acknowledged writes per second, one
# score submission, stream latency. BUILD is the build folder.
set -euo pipefail
BIN="${BUILD:?BUILD must name the build folder}/bin/bench_accounts"
if [ ! -x "$BIN" ]; then
  echo "bench_accounts is not built (the stand-in server is part of the build?)" >&2
  exit 1
fi
QT_QPA_PLATFORM=offscreen "$BIN" "$@"
