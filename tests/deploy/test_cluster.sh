#!/usr/bin/env bash
# The shipped local cluster, for real: a scratch PostgreSQL server, two replicas and nginx.
#  - error reports for one clip from three issued installations on three networks, each sent to a
#    different replica, retire it once, and both replicas stop serving it and its stream at once;
#  - killing one replica while clients keep asking loses no question request.
# Usage: test_cluster.sh BUILD_DIR
set -uo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
BUILD="${1:?usage: test_cluster.sh BUILD_DIR}"
RUN="$(mktemp -d)"
chmod 0711 "$RUN"  # the database server runs as its own account when we are root
passed=0
failed=0
ok() { echo "ok: $*"; passed=$((passed + 1)); }
bad() { echo "FAILED: $*"; failed=$((failed + 1)); }

cluster_pid=""
cleanup() {
  [ -n "$cluster_pid" ] && kill -TERM "$cluster_pid" 2>/dev/null && wait "$cluster_pid" 2>/dev/null
  rm -rf "$RUN"
}
trap cleanup EXIT

"$ROOT/deploy/local-cluster" --replicas 2 --dir "$RUN/cluster" --web "$BUILD/bin/orbitune-web" \
  --demo-source "$BUILD/democlips" >"$RUN/out" 2>"$RUN/err" &
cluster_pid=$!
for _ in $(seq 1 1200); do
  grep -q '^credentials ' "$RUN/out" && break
  kill -0 "$cluster_pid" 2>/dev/null || break
  sleep 0.1
done
if ! grep -q '^credentials ' "$RUN/out"; then
  echo "the cluster did not start:"; cat "$RUN/err"
  echo "0 passed, 1 failed"
  exit 1
fi
FRONT="$(sed -n 's/^listening on //p' "$RUN/out")"
CRED="$(sed -n 's/^credentials //p' "$RUN/out")"
mapfile -t REPLICAS < <(sed -n 's/^listening on //p' "$RUN/cluster"/replica-*.out)
mapfile -t REPLICA_PIDS < <(sed -n 's/^replica [0-9]* pid //p' "$RUN/err")
[ "${#REPLICAS[@]}" -eq 2 ] && [ "${#REPLICA_PIDS[@]}" -eq 2 ] || { echo "expected two replicas"; echo "0 passed, 1 failed"; exit 1; }
AUTH="Authorization: Basic $(printf '%s' "$CRED" | base64 -w0)"
QUERY="/api/question/genre/10/rock/1960/2025/normal"

# The clips a replica serves for the rock query, one id a line.
served() { curl -sf -H "$AUTH" "$1$QUERY" | grep -o '"YouTubeVideoID":"[^"]*"' | sort -u | cut -d'"' -f4; }

# --- reports from three installations on three networks, through different replicas, at once ---
clip="$(served "$FRONT" | head -n 1)"
if [ -z "$clip" ]; then
  bad "the front served no rock question"
else
  reporters=()
  for i in 1 2 3; do
    target="${REPLICAS[$(( i % 2 ))]}"
    # Each game gets its id from the service, and reports from its own network.
    installation="$(curl -sf --interface "127.0.$i.1" -X POST -H "$AUTH" "$target/api/installation" \
      | sed -n 's/.*"installation": *"\([^"]*\)".*/\1/p')"
    [ -n "$installation" ] || bad "no installation id issued to 127.0.$i.1"
    curl -s --interface "127.0.$i.1" -o "$RUN/report-$i" -w '%{http_code}' -H "$AUTH" -H 'Content-Type: application/json' \
      -d "{\"youtube_id\":\"$clip\",\"error\":\"Video unavailable\",\"question\":\"q\",\"installation\":\"$installation\"}" \
      "$target/api/error" >"$RUN/status-$i" &
    reporters+=($!)
  done
  wait "${reporters[@]}"
  statuses="$(for i in 1 2 3; do printf '%s ' "$(cat "$RUN/status-$i")"; done)"
  [ "$statuses" = "200 200 200 " ] && ok "three reports stored ($statuses)" || bad "report statuses: $statuses"
  retired_now="$(cat "$RUN"/report-* | grep -c '"retired":true' || true)"
  # Only the last of the three counts made the clip retire: the others saw two or fewer.
  counts="$(cat "$RUN"/report-* | grep -o '"reports":[0-9]*' | cut -d: -f2 | sort -n | tr '\n' ' ')"
  [ "$counts" = "1 2 3 " ] && ok "each replica saw the others' reports (counts $counts)" || bad "report counts: $counts"
  [ "$retired_now" -eq 1 ] && ok "the clip was retired by exactly one report" || bad "$retired_now replies said retired"
  # Every replica stops handing it out at once: no waiting before asking.
  still=0
  for _ in $(seq 1 15); do
    for replica in "${REPLICAS[@]}" "$FRONT"; do
      still=$((still + $(served "$replica" | grep -cxF -- "$clip" || true)))
    done
  done
  [ "$still" -eq 0 ] && ok "no replica serves the retired clip, at once" || bad "$still of 45 answers still had $clip"
  gone=""
  for replica in "${REPLICAS[@]}" "$FRONT"; do
    gone+="$(curl -s -o /dev/null -w '%{http_code}' "$replica/api/stream/$clip") "
  done
  [ "$gone" = "410 410 410 " ] && ok "its stream is gone everywhere" || bad "stream statuses: $gone"
  retired_list="$("$BUILD/bin/orbitune-web" stats --data "$RUN/cluster/media" \
    --store "postgresql:///postgres?$(cat "$RUN/cluster/postgres/address")" 2>&1)"
  [ "$(grep -c -- "$clip" <<<"$retired_list")" -eq 1 ] && ok "stats lists the clip once as retired" \
    || bad "stats does not list $clip once: $retired_list"
fi

# --- a replica killed while four clients keep asking ---
clients=()
for c in 1 2 3 4; do
  : >"$RUN/urls-$c"
  for _ in $(seq 1 300); do printf 'url = "%s"\noutput = "/dev/null"\n' "$FRONT$QUERY" >>"$RUN/urls-$c"; done
  curl -s -K "$RUN/urls-$c" -H "$AUTH" -w '%{http_code}\n' >"$RUN/codes-$c" &
  clients+=($!)
done
# Kill the first replica once the clients are well under way.
for _ in $(seq 1 200); do
  [ "$(cat "$RUN"/codes-* | wc -l)" -ge 200 ] && break
  sleep 0.02
done
kill -KILL "${REPLICA_PIDS[0]}"
wait "${clients[@]}"
total="$(cat "$RUN"/codes-* | wc -l)"
good="$(cat "$RUN"/codes-* | grep -cx 200 || true)"
[ "$total" -eq 1200 ] && [ "$good" -eq 1200 ] && ok "1200 of 1200 requests answered while a replica was killed" \
  || bad "$good of $total requests answered 200 (1200 sent): $(sort "$RUN"/codes-* | uniq -c | tr '\n' ' ')"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
