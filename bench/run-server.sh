#!/usr/bin/env bash
# Throughput and p99 latency of the question request on orbitune-web, side by side with nginx
# serving a static JSON file of the same size; wrk with keep-alive on loopback.
# Needs BUILD (the build dir), wrk and nginx. Optional: CONNECTIONS (64), DURATION (10s), THREADS (2).
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
: "${BUILD:?BUILD must name the build dir}"
CONNECTIONS="${CONNECTIONS:-64}"
DURATION="${DURATION:-10s}"
THREADS="${THREADS:-2}"
QUERY="/api/question/genre/10/rock/1960/2025/normal"

for tool in wrk nginx curl; do
  command -v "$tool" >/dev/null || { echo "run-server: $tool is missing (./dev bench installs it)" >&2; exit 1; }
done
[ -x "$BUILD/bin/orbitune-web" ] || { echo "run-server: build orbitune-web first" >&2; exit 1; }
[ -f "$BUILD/democlips/demo-bank.json" ] || { echo "run-server: build the democlips target first" >&2; exit 1; }

RUN="$(mktemp -d)"
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$RUN"
}
trap cleanup EXIT

# A throwaway pair for this run only.
(umask 077; printf 'bench:%s\n' "$(head -c 18 /dev/urandom | base64 | tr -d '/+=')" >"$RUN/credentials")
AUTH="AUTHORIZATION: Basic $(tr -d '\n' <"$RUN/credentials" | base64 -w0)"

mkfifo "$RUN/web.out"
"$BUILD/bin/orbitune-web" --listen 127.0.0.1:0 --data "$RUN/data" --credentials-file "$RUN/credentials" \
  --demo-source "$BUILD/democlips" >"$RUN/web.out" 2>"$RUN/web.err" &
PIDS+=($!)
read -r -t 60 line <"$RUN/web.out" || { echo "run-server: orbitune-web did not start" >&2; cat "$RUN/web.err" >&2; exit 1; }
(cat "$RUN/web.out" >/dev/null &)
WEB="${line#listening on }"

mkdir -p "$RUN/www"
curl -sf -H "$AUTH" "$WEB$QUERY" >"$RUN/www/questions.json"
SIZE=$(stat -c %s "$RUN/www/questions.json")

free_port() {
  local port
  while :; do
    port=$((20000 + RANDOM % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then echo "$port"; return; fi
  done
}
NGINX_PORT="$(free_port)"
sed -e "s|@RUN@|$RUN|g" -e "s|@PORT@|$NGINX_PORT|g" "$HERE/server/nginx.conf.in" >"$RUN/nginx.conf"
nginx -p "$RUN" -c "$RUN/nginx.conf" -e "$RUN/nginx-error.log" &
PIDS+=($!)
for _ in $(seq 50); do curl -sf "http://127.0.0.1:$NGINX_PORT/questions.json" >/dev/null && break; sleep 0.1; done

# Prints "requests_per_second p99_milliseconds".
measure() {
  local out rps p99
  out="$(wrk -t"$THREADS" -c"$CONNECTIONS" -d"$DURATION" --latency "$@")"
  rps="$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")"
  p99="$(awk '$1 == "99%" {v=$2; if (v ~ /us$/) {sub(/us$/,"",v); v/=1000} else if (v ~ /ms$/) {sub(/ms$/,"",v)} else if (v ~ /s$/) {sub(/s$/,"",v); v*=1000}; print v}' <<<"$out")"
  echo "$rps $p99"
}

wrk -t1 -c8 -d2s -H "$AUTH" "$WEB$QUERY" >/dev/null  # warm-up
read -r WEB_RPS WEB_P99 < <(measure -H "$AUTH" "$WEB$QUERY")
read -r NGX_RPS NGX_P99 < <(measure "http://127.0.0.1:$NGINX_PORT/questions.json")

RATIO="$(awk -v a="$WEB_RPS" -v b="$NGX_RPS" 'BEGIN {printf "%.2f", a / b}')"
printf '\nGET %s (%d-byte reply), %s connections, %s threads, %s, %d cores\n' \
  "$QUERY" "$SIZE" "$CONNECTIONS" "$THREADS" "$DURATION" "$(nproc)"
printf '%-14s %14s %10s\n' "server" "requests/s" "p99 ms"
printf '%-14s %14s %10s\n' "orbitune-web" "$WEB_RPS" "$WEB_P99"
printf '%-14s %14s %10s\n' "nginx static" "$NGX_RPS" "$NGX_P99"
printf 'throughput ratio orbitune-web / nginx: %s (goal >= 0.5); p99 goal < 5 ms\n' "$RATIO"
