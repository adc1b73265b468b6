#!/usr/bin/env bash
# Question requests per second through the local cluster's front (nginx) with 1, 2 and 4 replicas
# of orbitune-web on one shared PostgreSQL database, side by side; wrk with keep-alive on loopback.
# Needs BUILD (the build dir), wrk and nginx. Optional: CONNECTIONS (64), DURATION (10s), THREADS (2).
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(dirname "$HERE")"
: "${BUILD:?BUILD must name the build dir}"
CONNECTIONS="${CONNECTIONS:-64}"
DURATION="${DURATION:-10s}"
THREADS="${THREADS:-2}"
QUERY="/api/question/genre/10/rock/1960/2025/normal"
for tool in wrk nginx curl; do
  command -v "$tool" >/dev/null || { echo "run-cluster: $tool is missing (./dev bench installs it)" >&2; exit 1; }
done

RUN="$(mktemp -d)"
chmod 0711 "$RUN"
cluster=""
cleanup() {
  [ -n "$cluster" ] && kill -TERM "$cluster" 2>/dev/null && wait "$cluster" 2>/dev/null
  rm -rf "$RUN"
}
trap cleanup EXIT

results=()
for replicas in 1 2 4; do
  "$ROOT/deploy/local-cluster" --replicas "$replicas" --dir "$RUN/c$replicas" --web "$BUILD/bin/orbitune-web" \
    --demo-source "$BUILD/democlips" >"$RUN/out$replicas" 2>"$RUN/err$replicas" &
  cluster=$!
  for _ in $(seq 1 1200); do grep -q '^credentials ' "$RUN/out$replicas" && break; sleep 0.1; done
  grep -q '^credentials ' "$RUN/out$replicas" || { cat "$RUN/err$replicas" >&2; exit 1; }
  front="$(sed -n 's/^listening on //p' "$RUN/out$replicas")"
  auth="AUTHORIZATION: Basic $(sed -n 's/^credentials //p' "$RUN/out$replicas" | tr -d '\n' | base64 -w0)"
  wrk -t1 -c8 -d2s -H "$auth" "$front$QUERY" >/dev/null  # warm-up
  out="$(wrk -t"$THREADS" -c"$CONNECTIONS" -d"$DURATION" --latency -H "$auth" "$front$QUERY")"
  rps="$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")"
  p99="$(awk '$1 == "99%" {v=$2; if (v ~ /us$/) {sub(/us$/,"",v); v/=1000} else if (v ~ /ms$/) {sub(/ms$/,"",v)} else if (v ~ /s$/) {sub(/s$/,"",v); v*=1000}; print v}' <<<"$out")"
  non2xx="$(awk '/Non-2xx/ {print $NF}' <<<"$out")"
  results+=("$(printf '%-9s %14s %10s %8s' "$replicas" "$rps" "$p99" "${non2xx:-0}")")
  kill -TERM "$cluster"; wait "$cluster" 2>/dev/null || true; cluster=""
done

printf '\nGET %s through nginx, %s connections, %s threads, %s, %d cores, load %s\n' \
  "$QUERY" "$CONNECTIONS" "$THREADS" "$DURATION" "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-9s %14s %10s %8s\n' "replicas" "requests/s" "p99 ms" "non-2xx"
printf '%s\n' "${results[@]}"
