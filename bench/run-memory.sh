#!/usr/bin/env bash
# Memory of the game over a long autoplay on the shipped player back-end: resident memory sampled twice a
# second, each round's figure its highest sample. Goals: under 300 MB throughout, and flat (the last ten
# rounds within 20 MB of each other).
# ROUNDS (30) sets the length; the clock and hand-over are shortened so that the clips, not the waiting, count,
# and every answer is right (bar time-outs) so that no game over ends the run early.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ROUNDS="${ROUNDS:-30}"
WORK="$(mktemp -d)"
PIDS=()
trap 'for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$WORK"' EXIT

printf 'bench:secret-%s\n' "$RANDOM$RANDOM" >"$WORK/credentials"
"$BUILD/bin/orbitune-web" --listen 127.0.0.1:0 --data "$WORK/web" --demo-source "$BUILD/democlips" \
  --credentials-file "$WORK/credentials" >"$WORK/web.out" 2>"$WORK/web.log" &
PIDS+=($!)
for _ in $(seq 1 600); do
  grep -q '^listening on ' "$WORK/web.out" 2>/dev/null && break
  sleep 0.1
done
WEB="$(sed -n 's/^listening on //p' "$WORK/web.out" | head -n 1)"
[ -n "$WEB" ] || { echo "memory: the web service did not start" >&2; exit 1; }

# The survival entry with a short clock, the local service's own streams and thumbnails.
python3 - "$ROOT/config/scene.json" "$WEB" >"$WORK/overlay.json" <<'PY'
import json, sys
scene = json.load(open(sys.argv[1]))
table = scene["GameTypeManager"]["GameTypeList"]
table[0]["TimeLimit"] = 3
print(json.dumps({
    "GameTypeManager": {"GameTypeList": table},
    "VideoPollingController": {"Resolver": "service", "VideoThumbnailURL": sys.argv[2] + "/vi/",
                               "WaitTimeAfterPlayerClicked": 0.5},
}))
PY

export ORBITUNE_WEB_URL="$WEB" ORBITUNE_WATCH_URL="$WEB/watch?v=" ORBITUNE_DATA_DIR="$WORK/data"
export ORBITUNE_WEB_CREDENTIALS="$(cat "$WORK/credentials")"
mkfifo "$WORK/out"
"$BUILD/bin/orbitune" --autoplay --rounds "$ROUNDS" --seed 5 --accuracy 1 --settings "$WORK/overlay.json" \
  >"$WORK/out" 2>"$WORK/game.log" &
GAME=$!
PIDS+=($GAME)

rss_mb() { awk '/^VmRSS/ { printf "%.1f", $2 / 1024 }' "/proc/$GAME/status" 2>/dev/null; }
# Resident memory twice a second; each round's figure is its highest sample.
: >"$WORK/rss"
: >"$WORK/marks"
( while kill -0 "$GAME" 2>/dev/null; do r="$(rss_mb)"; [ -n "$r" ] && echo "$r" >>"$WORK/rss"; sleep 0.5; done ) &
PIDS+=($!)
while IFS= read -r line; do
  case "$line" in
    "round "*" ended"*) wc -l <"$WORK/rss" >>"$WORK/marks" ;;
    "autoplay failed"*) echo "memory: $line" >&2 ;;
  esac
done <"$WORK/out"
wait "$GAME" || { echo "memory: the autoplay failed (exit $?)" >&2; tail -n 20 "$WORK/game.log" >&2; exit 1; }

python3 - "$WORK/rss" "$WORK/marks" <<'PY'
import sys
rss = [float(x) for x in open(sys.argv[1]) if x.strip()]
marks = [int(x) for x in open(sys.argv[2]) if x.strip()]
rounds, start = [], 0
for end in marks:
    part = rss[start:end] or rss[max(0, end - 1):end]
    if part:
        rounds.append(max(part))
    start = end
if not rounds:
    sys.exit("memory: no round ended")
last = rounds[-10:]
spread = max(last) - min(last)
peak = max(rounds)
print("memory: rounds=%d first=%.1f MB peak=%.1f MB last=%.1f MB last-ten spread=%.1f MB (goals: peak < 300, spread < 20)"
      % (len(rounds), rounds[0], peak, rounds[-1], spread))
print("memory: per-round peaks " + " ".join("%.0f" % v for v in rounds))
print("memory: %s" % ("within the goals" if peak < 300 and spread < 20 else "OUTSIDE the goals"))
PY
