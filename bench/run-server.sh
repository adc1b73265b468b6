#!/usr/bin/env bash
# orbitune-web side by side with nginx serving a static JSON file of the same bytes, on loopback:
# (a) throughput and p99 latency of the question request, wrk with keep-alive;
# (b) 1,000 slow-header clients and 10,000 idle kept-alive connections while a probe asks one
#     question a second on a fresh connection: the probe's worst time and the server's memory.
# Needs BUILD (the build dir), wrk and nginx. Optional: CONNECTIONS (64), DURATION (10s), THREADS (2),
# SLOW (1000), IDLE (10000), PROBE_SECONDS (30).
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
: "${BUILD:?BUILD must name the build dir}"
CONNECTIONS="${CONNECTIONS:-64}"
DURATION="${DURATION:-10s}"
THREADS="${THREADS:-2}"
SLOW="${SLOW:-1000}"
IDLE="${IDLE:-10000}"
PROBE_SECONDS="${PROBE_SECONDS:-30}"
QUERY="/api/question/genre/10/rock/1960/2025/normal"

for tool in wrk nginx curl; do
  command -v "$tool" >/dev/null || { echo "run-server: $tool is missing (./dev bench installs it)" >&2; exit 1; }
done
[ -x "$BUILD/bin/orbitune-web" ] || { echo "run-server: build orbitune-web first" >&2; exit 1; }
[ -f "$BUILD/democlips/demo-bank.json" ] || { echo "run-server: build the democlips target first" >&2; exit 1; }
CROWD="$BUILD/bin/orbitune-bench-slowclients"
[ -x "$CROWD" ] || { echo "run-server: build the benches target first" >&2; exit 1; }
# Thousands of connections on each side.
ulimit -n "$(ulimit -Hn)"
LOAD_BEFORE="$(cut -d' ' -f1-3 /proc/loadavg)"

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
WEB_PID=$!
read -r -t 60 line <"$RUN/web.out" || { echo "run-server: orbitune-web did not start" >&2; cat "$RUN/web.err" >&2; exit 1; }
(cat "$RUN/web.out" >/dev/null &)
WEB="${line#listening on }"

mkdir -p "$RUN/www"
curl -sf -H "$AUTH" "$WEB$QUERY" >"$RUN/www/questions.json"
# nginx's workers may run as another user (nobody, when started as root): let them read the file.
chmod a+rx "$RUN" "$RUN/www"
chmod a+r "$RUN/www/questions.json"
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
NGINX_PID=$!
for _ in $(seq 50); do curl -sf "http://127.0.0.1:$NGINX_PORT/questions.json" >/dev/null && break; sleep 0.1; done
curl -sf "http://127.0.0.1:$NGINX_PORT/questions.json" >/dev/null || { echo "run-server: nginx does not serve the file" >&2; exit 1; }

# Prints "requests_per_second p99_milliseconds".
measure() {
  local out rps p99
  out="$(wrk -t"$THREADS" -c"$CONNECTIONS" -d"$DURATION" --latency "$@")"
  # Refusals are fast: a run that got any would measure the wrong thing.
  if grep -q 'Non-2xx' <<<"$out"; then echo "run-server: failed answers during the run: $*" >&2; grep 'Non-2xx' <<<"$out" >&2; fi
  rps="$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")"
  p99="$(awk '$1 == "99%" {v=$2; if (v ~ /us$/) {sub(/us$/,"",v); v/=1000} else if (v ~ /ms$/) {sub(/ms$/,"",v)} else if (v ~ /s$/) {sub(/s$/,"",v); v*=1000}; print v}' <<<"$out")"
  echo "$rps $p99"
}

wrk -t1 -c8 -d2s -H "$AUTH" "$WEB$QUERY" >/dev/null  # warm-up
read -r WEB_RPS WEB_P99 < <(measure -H "$AUTH" "$WEB$QUERY")
read -r NGX_RPS NGX_P99 < <(measure "http://127.0.0.1:$NGINX_PORT/questions.json")

RATIO="$(awk -v a="$WEB_RPS" -v b="$NGX_RPS" 'BEGIN {printf "%.2f", a / b}')"
P99_RATIO="$(awk -v a="$WEB_P99" -v b="$NGX_P99" 'BEGIN {printf "%.2f", a / b}')"

# (b) The crowd; its first output line is
# "slowAtStart idleAtStart slowAtEnd idleAtEnd failedProbes medianMs worstMs probesOver100ms cuts rssMB".
crowd() {
  local port="$1" path="$2" header="$3" pids="$4"
  "$CROWD" --port "$port" --path "$path" --header "$header" --slow "$SLOW" --idle "$IDLE" \
    --seconds "$PROBE_SECONDS" --pids "$pids" 2>>"$RUN/crowd.log"
}
WEB_PORT="${WEB##*:}"
read -r W_S0 W_I0 W_S1 W_I1 W_FAIL W_MED W_WORST W_OVER W_CUT W_RSS < <(crowd "$WEB_PORT" "$QUERY" "$AUTH" "$WEB_PID")
NGINX_PIDS="$NGINX_PID $(ps -o pid= --ppid "$NGINX_PID" | tr '\n' ' ')"
read -r N_S0 N_I0 N_S1 N_I1 N_FAIL N_MED N_WORST N_OVER N_CUT N_RSS < <(crowd "$NGINX_PORT" /questions.json "" "$NGINX_PIDS")

printf '\n(a) GET %s (%d-byte reply), %s connections, %s threads, %s, %d cores\n' \
  "$QUERY" "$SIZE" "$CONNECTIONS" "$THREADS" "$DURATION" "$(nproc)"
printf '%-14s %14s %10s\n' "server" "requests/s" "p99 ms"
printf '%-14s %14s %10s\n' "orbitune-web" "$WEB_RPS" "$WEB_P99"
printf '%-14s %14s %10s\n' "nginx static" "$NGX_RPS" "$NGX_P99"
printf 'throughput orbitune-web / nginx: %s (goal >= 0.9); p99 orbitune-web / nginx: %s (goal <= 2)\n' \
  "$RATIO" "$P99_RATIO"

printf '\n(b) %s slow-header clients + %s idle kept-alive connections, one probe a second for %s s\n' \
  "$SLOW" "$IDLE" "$PROBE_SECONDS"
printf '%-14s %13s %13s %8s %10s %10s %8s %8s\n' "server" "held slow/idle" "at end" "failed" "median ms" "worst ms" \
  ">100 ms" "RSS MB"
printf '%-14s %13s %13s %8s %10s %10s %8s %8s\n' "orbitune-web" "$W_S0/$W_I0" "$W_S1/$W_I1" "$W_FAIL" "$W_MED" \
  "$W_WORST" "$W_OVER" "$W_RSS"
printf '%-14s %13s %13s %8s %10s %10s %8s %8s\n' "nginx static" "$N_S0/$N_I0" "$N_S1/$N_I1" "$N_FAIL" "$N_MED" \
  "$N_WORST" "$N_OVER" "$N_RSS"
printf 'goal: every probe answered within 100 ms, orbitune-web under 200 MB (slow clients cut and back: %s times)\n' \
  "$W_CUT"
printf 'load average before: %s, after: %s\n' "$LOAD_BEFORE" "$(cut -d' ' -f1-3 /proc/loadavg)"
