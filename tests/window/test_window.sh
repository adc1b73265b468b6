#!/usr/bin/env bash
# Each case starts the game offscreen on a 1920x1080 screen (twice as dense in the last case: 3840x2160 device
# pixels at a scale of 2) with the kept window state of its data folder, lets it write its main-menu picture
# and quit, and then checks the picture's size (the window's, in device pixels: a dense screen gets a picture
# drawn at its own density, not a blown-up one), that it was written once, and the state kept for the next run.
# Usage: test_window.sh BUILD_DIR
set -uo pipefail
BUILD="$(cd "${1:?usage: test_window.sh BUILD_DIR}" && pwd)"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
passed=0
failed=0
ok() { echo "ok: $*"; passed=$((passed + 1)); }
bad() { echo "FAILED: $*"; failed=$((failed + 1)); }

screen() {  # NAME WIDTH HEIGHT
  printf '{"screens":[{"name":"%s","x":0,"y":0,"width":%s,"height":%s,"logicalDpi":96,"logicalBaseDpi":96}]}\n' \
    "$1" "$2" "$3" >"$WORK/$1.json"
}
screen plain 1920 1080
screen dense 3840 2160
kept() {  # X Y W H FULLSCREEN -> the preference file's entries
  printf '"WindowX":{"int":%s},"WindowY":{"int":%s},"WindowWidth":{"int":%s},"WindowHeight":{"int":%s},"WindowFullScreen":{"int":%s}' "$@"
}
pref() { grep -o "\"$2\":{\"int\":-\?[0-9]*}" "$1" | grep -o -- '-\?[0-9]*}$' | tr -d '}'; }

# name | screen | kept entries (empty: a first run) | picture size | kept after the run: X Y W H FULLSCREEN
cases=(
  "first-run|plain||432x768|744 156 432 768 0"
  "kept-place|plain|$(kept 100 50 1200 800 0)|1200x800|100 50 1200 800 0"
  "full-screen|plain|$(kept 100 50 1200 800 1)|1920x1080|100 50 1200 800 1"
  "below-minimum|plain|$(kept 10 10 100 100 0)|360x640|10 10 360 640 0"
  "off-every-screen|plain|$(kept 5000 3000 600 900 0)|432x768|744 156 432 768 0"
  "dense-screen|dense|$(kept 100 50 500 900 0)|1000x1800|100 50 500 900 0"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name scr entries size after <<<"$c"
  data="$WORK/$name"
  mkdir -p "$data"
  [ -n "$entries" ] && printf '{%s}\n' "$entries" >"$data/prefs.json"
  scale=1
  [ "$scr" = dense ] && scale=2
  (cd "$WORK" && env QT_SCALE_FACTOR=$scale QT_QPA_PLATFORM="offscreen:configfile=$WORK/$scr.json" QSG_RENDER_LOOP=basic QT_MEDIA_BACKEND=gstreamer \
     ORBITUNE_DATA_DIR="$data" ORBITUNE_WEB_URL=http://127.0.0.1:9 ORBITUNE_CLOUD_URL=http://127.0.0.1:9 \
     "$BUILD/bin/orbitune" --screenshot "$WORK/$name.png" --quit-after 5 >"$WORK/$name.out" 2>"$WORK/$name.log")
  code=$?
  if [ "$code" -ne 0 ] || [ ! -s "$WORK/$name.png" ]; then
    tail -5 "$WORK/$name.log"; bad "$name: exit $code, picture ${size}"; continue
  fi
  dims="$(od -An -tu1 -j16 -N8 "$WORK/$name.png" | awk '{print ($1*16777216+$2*65536+$3*256+$4) "x" ($5*16777216+$6*65536+$7*256+$8)}')"
  writes="$(grep -c 'screenshot written to' "$WORK/$name.log")"
  got="$(for k in WindowX WindowY WindowWidth WindowHeight WindowFullScreen; do pref "$data/prefs.json" "$k"; done | xargs)"
  if [ "$dims" = "$size" ] && [ "$writes" -eq 1 ] && [ "$got" = "$after" ]; then
    ok "$name: $dims, written once, kept $got"
  else
    bad "$name: picture $dims (want $size), written $writes times (want 1), kept '$got' (want '$after')"
  fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
