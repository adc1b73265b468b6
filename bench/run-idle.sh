#!/usr/bin/env bash
# What the game costs while nobody plays: CPU of the whole process over DURATION (30 s) after it has settled,
# offscreen and under Xvfb (when installed), for
#   - a minimised window (goal under 2 % of one core),
#   - a still screen: the main menu while the free spin counts down, which changes once a second (goal under 2 %),
#   - beside them, the idle main menu with a free spin waiting, whose "SPIN NOW" beats a few times, rests, and beats again.
# The services are left unreachable on purpose: their answers are not what is measured. BUILD is the build dir.
set -uo pipefail
BUILD="${BUILD:?BUILD must name the build dir}"
DURATION="${DURATION:-30}"
WORK="$(mktemp -d)"
PIDS=()
trap 'for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done; rm -rf "$WORK"' EXIT
HZ="$(getconf CLK_TCK)"

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# A free spin taken now: the main menu counts down the next one (the date in 100 ns ticks since year 1).
spin_taken_now() { echo $(( ($(date +%s) + 62135596800) * 10000000 )); }

# measure PLATFORM NAME [game args...]: prints the share of one core.
measure() {
  local platform="$1" name="$2"; shift 2
  local data="$WORK/$platform-$name" pid t0 t1
  mkdir -p "$data"
  if [ "$name" = still ]; then
    printf '{"LastSpinDate":{"string":"%s"}}\n' "$(spin_taken_now)" >"$data/prefs.json"
  fi
  env ORBITUNE_DATA_DIR="$data" ORBITUNE_WEB_URL=http://127.0.0.1:9 ORBITUNE_CLOUD_URL=http://127.0.0.1:9 \
    QSG_RENDER_LOOP=basic QT_MEDIA_BACKEND=gstreamer "$BUILD/bin/orbitune" "$@" >"$data/out" 2>"$data/log" &
  pid=$!
  PIDS+=("$pid")
  sleep 8  # start-up, the first slide and the dial's turn
  if ! kill -0 "$pid" 2>/dev/null; then echo "failed"; tail -3 "$data/log" >&2; return; fi
  t0="$(cpu_ticks "$pid")"
  sleep "$DURATION"
  t1="$(cpu_ticks "$pid")"
  kill "$pid"; wait "$pid" 2>/dev/null
  awk -v d="$((t1 - t0))" -v hz="$HZ" -v s="$DURATION" 'BEGIN { printf "%.2f %%", 100 * d / hz / s }'
}

row() {  # PLATFORM
  local minimised still menu
  minimised="$(measure "$1" minimised --minimized)"
  still="$(measure "$1" still)"
  menu="$(measure "$1" menu)"
  printf '%-10s %18s %18s %26s\n' "$1" "$minimised" "$still" "$menu"
}

printf '\nCPU of the idle game over %s s (one core = 100 %%), %d cores, load %s\n' "$DURATION" "$(nproc)" \
  "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-10s %18s %18s %26s\n' "platform" "minimised (<2 %)" "still (<2 %)" "main menu, SPIN NOW pulse"
QT_QPA_PLATFORM=offscreen row offscreen
if command -v Xvfb >/dev/null; then
  display=":$((50 + RANDOM % 400))"
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  PIDS+=($!)
  sleep 1
  DISPLAY="$display" QT_QPA_PLATFORM=xcb row xvfb
else
  echo "xvfb      (Xvfb is not installed: ./dev bench installs it)"
fi
