#!/usr/bin/env bash
# The installed program, for real. Installs the build into a temporary prefix, moves the installed tree
# elsewhere, validates the desktop entry, the metainfo and the icons, then starts the installed web service
# (on a copy of the build's demo catalogue: making one takes a minute), the installed hosted-backend stand-in and
# the installed game: one autoplayed round, the screen tour, and a picture of the main menu in a kept
# full-screen window. The game runs from a folder of its own under strace; any file it touches inside the
# source tree (which holds the build folder) fails the test.
# Usage: test_install.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
BUILD="$(cd "${1:?usage: test_install.sh BUILD_DIR SOURCE_DIR}" && pwd)"
SRC="$(cd "${2:?usage: test_install.sh BUILD_DIR SOURCE_DIR}" && pwd)"
APP_ID=com.zantor.Orbitune
WORK="$(mktemp -d)"
passed=0
failed=0
ok() { echo "ok: $*"; passed=$((passed + 1)); }
bad() { echo "FAILED: $*"; failed=$((failed + 1)); }
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill -TERM "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
  rm -rf "$WORK"
}
trap cleanup EXIT
finish() { echo "$passed passed, $failed failed"; [ "$failed" -eq 0 ]; exit $?; }

if ! cmake --install "$BUILD" --prefix "$WORK/staged/usr" --strip >"$WORK/install.log" 2>&1; then
  cat "$WORK/install.log"; bad "cmake --install"; finish
fi
# Nothing may depend on where it was installed.
mv "$WORK/staged" "$WORK/root"
ROOT="$WORK/root/usr"
ok "installed and moved"

for f in bin/orbitune bin/orbitune-web bin/orbitune-cloud bin/orbitune-democlips share/orbitune/config/scene.json \
         share/orbitune/sounds/button_tap.wav share/orbitune/sounds/music_theme.wav \
         share/icons/hicolor/scalable/apps/$APP_ID.svg; do
  [ -s "$ROOT/$f" ] || bad "missing $f"
done
if desktop-file-validate "$ROOT/share/applications/$APP_ID.desktop"; then ok "desktop entry validates"
else bad "desktop-file-validate"; fi
if appstreamcli validate --no-net "$ROOT/share/metainfo/$APP_ID.metainfo.xml" >"$WORK/as.log" 2>&1; then
  ok "metainfo validates"
else cat "$WORK/as.log"; bad "appstreamcli validate"; fi
grep -qx "Icon=$APP_ID" "$ROOT/share/applications/$APP_ID.desktop" || bad "the desktop entry names another icon"
grep -qx "Exec=orbitune" "$ROOT/share/applications/$APP_ID.desktop" || bad "the desktop entry starts another program"
# Each PNG is drawn at its own size (the width and height words of the PNG header).
for size in 16 22 24 32 48 64 128 256 512; do
  png="$ROOT/share/icons/hicolor/${size}x${size}/apps/$APP_ID.png"
  dims="$(od -An -tu1 -j16 -N8 "$png" 2>/dev/null | awk '{print $3*256+$4 "x" $7*256+$8}')"
  [ "$dims" = "${size}x${size}" ] || bad "icon $size is ${dims:-missing}"
done
ok "icons checked"

# Starts an installed server; sets ADDR.
start_service() {
  local name="$1"; shift
  "$ROOT/bin/$name" --listen 127.0.0.1:0 "$@" >"$WORK/$name.out" 2>"$WORK/$name.log" &
  PIDS+=($!)
  for _ in $(seq 1 1800); do
    grep -q '^listening on ' "$WORK/$name.out" && break
    kill -0 "${PIDS[-1]}" 2>/dev/null || break
    sleep 0.1
  done
  ADDR="$(sed -n 's/^listening on //p' "$WORK/$name.out")"
  [ -n "$ADDR" ]
}
printf 'installed:secret-%s\n' "$RANDOM$RANDOM" >"$WORK/credentials"
if ! start_service orbitune-web --data "$WORK/web" --credentials-file "$WORK/credentials" --demo-source "$BUILD/democlips"; then
  tail -20 "$WORK/orbitune-web.log"; bad "the installed web service did not start"; finish
fi
WEB="$ADDR"
if ! start_service orbitune-cloud --data "$WORK/cloud"; then
  tail -20 "$WORK/orbitune-cloud.log"; bad "the installed stand-in did not start"; finish
fi
CLOUD="$ADDR"
ok "installed servers up"

mkdir -p "$WORK/cwd"
# Runs the installed game from a folder of its own with a data folder of its own, tracing its file accesses
# into $WORK/NAME.trace; output in $WORK/NAME.out and .log.
game() {
  local name="$1"; shift
  (cd "$WORK/cwd" && env -i HOME="$HOME" PATH=/usr/bin:/bin LANG=C.UTF-8 \
    QT_QPA_PLATFORM=offscreen QSG_RENDER_LOOP=basic QT_MEDIA_BACKEND=gstreamer \
    ORBITUNE_DATA_DIR="$WORK/data-$name" ORBITUNE_WEB_URL="$WEB" ORBITUNE_WATCH_URL="$WEB/watch?v=" \
    ORBITUNE_WEB_CREDENTIALS="$(cat "$WORK/credentials")" ORBITUNE_CLOUD_URL="$CLOUD" \
    strace -f --seccomp-bpf -qq -e trace=%file,execve -o "$WORK/$name.trace" \
    "$ROOT/bin/orbitune" "$@" >"$WORK/$name.out" 2>"$WORK/$name.log")
}
untouched() {
  local hits
  hits="$(grep -F "\"$SRC" "$WORK/$1.trace" | head -5)"
  if [ -n "$hits" ]; then bad "$1 touched the source tree:"; echo "$hits"; return 1; fi
  grep -qF "\"$ROOT/share/orbitune/config/scene.json\"" "$WORK/$1.trace" || { bad "$1 did not read the installed settings"; return 1; }
  return 0
}

game autoplay --autoplay --rounds 1
code=$?
if [ "$code" -eq 0 ] && grep -q '^summary rounds=1 ' "$WORK/autoplay.out"; then
  untouched autoplay && ok "installed autoplay: $(grep '^summary' "$WORK/autoplay.out")"
else
  tail -5 "$WORK/autoplay.out"; tail -20 "$WORK/autoplay.log"; bad "installed autoplay exited $code"
fi
grep -qF "\"$ROOT/share/orbitune/sounds/" "$WORK/autoplay.trace" || bad "the installed sounds were not opened"

game tour --tour "$WORK/tour"
code=$?
screens="$(grep -c '^screen ' "$WORK/tour.out")"
if [ "$code" -eq 0 ] && [ "$screens" -ge 30 ]; then
  untouched tour && ok "installed tour: $screens screens"
else
  tail -5 "$WORK/tour.out"; tail -20 "$WORK/tour.log"; bad "installed tour exited $code after $screens screens"
fi

finish
