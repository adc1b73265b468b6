#!/usr/bin/env bash
# The shipped local cluster, for real: a scratch PostgreSQL server, two replicas and nginx.
#  - error reports for one clip from three issued installations on three networks, each sent to a
#    different replica, retire it once, and both replicas stop serving it and its stream at once;
#  - one duel player's answers through one replica are seen live on a stream the other player holds
#    on the other replica (the players' ID tokens come from the real orbitune-cloud);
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
cloud_pid=""
stream_pid=""
cleanup() {
  [ -n "$stream_pid" ] && kill "$stream_pid" 2>/dev/null
  [ -n "$cluster_pid" ] && kill -TERM "$cluster_pid" 2>/dev/null && wait "$cluster_pid" 2>/dev/null
  [ -n "$cloud_pid" ] && kill -TERM "$cloud_pid" 2>/dev/null && wait "$cloud_pid" 2>/dev/null
  rm -rf "$RUN"
}
trap cleanup EXIT

# The auth stand-in first: the replicas check duel players' ID tokens against its published keys.
"$BUILD/bin/orbitune-cloud" --listen 127.0.0.1:0 --data "$RUN/cloud" >"$RUN/cloud.out" 2>"$RUN/cloud.err" &
cloud_pid=$!
for _ in $(seq 1 300); do
  grep -q '^listening on ' "$RUN/cloud.out" && break
  sleep 0.1
done
CLOUD="$(sed -n 's/^listening on //p' "$RUN/cloud.out")"
[ -n "$CLOUD" ] || { echo "orbitune-cloud did not start:"; cat "$RUN/cloud.err"; echo "0 passed, 1 failed"; exit 1; }

"$ROOT/deploy/local-cluster" --replicas 2 --dir "$RUN/cluster" --web "$BUILD/bin/orbitune-web" \
  --demo-source "$BUILD/democlips" \
  --id-token-keys "$CLOUD/service_accounts/v1/jwk/securetoken@system.gserviceaccount.com" \
  --id-token-project orbitune-local >"$RUN/out" 2>"$RUN/err" &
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

# --- a duel: Ann answers through one replica, Bob watches on a stream held by the other ---
# A string member of a JSON object on stdin (the first one of that name).
member() { grep -o "\"$1\":\"[^\"]*\"" | head -n 1 | cut -d'"' -f4; }
sign_up() {
  curl -sf -H 'Content-Type: application/json' \
    -d "{\"email\":\"$1\",\"password\":\"correct horse 1\",\"returnSecureToken\":true}" \
    "$CLOUD/v1/accounts:signUp?key=test-key"
}
ann="$(sign_up ann@example.org)"; bob="$(sign_up bob@example.org)"
ANN_TOKEN="$(member idToken <<<"$ann")"; ANN_UID="$(member localId <<<"$ann")"
BOB_TOKEN="$(member idToken <<<"$bob")"
duel="$(curl -sf -H "Authorization: Bearer $ANN_TOKEN" -H 'Content-Type: application/json' \
  -d '{"genre":"rock","firstYear":1960,"lastYear":2025,"name":"Ann"}' "${REPLICAS[0]}/api/duels")"
DUEL="$(member id <<<"$duel")"; CODE="$(member code <<<"$duel")"
joined="$(curl -s -o /dev/null -w '%{http_code}' -H "Authorization: Bearer $BOB_TOKEN" -H 'Content-Type: application/json' \
  -d "{\"code\":\"$CODE\",\"name\":\"Bob\"}" "${REPLICAS[1]}/api/duels/join")"
if [ -z "$DUEL" ] || [ "$joined" != 200 ]; then
  bad "no duel to play (created: ${duel:-nothing}; join: $joined)"
else
  curl -sN -H "Authorization: Bearer $BOB_TOKEN" "${REPLICAS[1]}/api/duels/$DUEL/stream" >"$RUN/stream" &
  stream_pid=$!
  for _ in $(seq 1 100); do grep -q '^event: duel' "$RUN/stream" && break; sleep 0.05; done
  # Progress lines of Ann's on the stream.
  progress() { grep -A1 '^event: progress' "$RUN/stream" | grep -c "\"answered\":$1,\"of\":10,\"uid\":\"$ANN_UID\"" || true; }
  live=0
  for n in $(seq 1 10); do
    curl -sf -o /dev/null -X POST -H "Authorization: Bearer $ANN_TOKEN" "${REPLICAS[0]}/api/duels/$DUEL/questions/$n"
    curl -sf -o /dev/null -H "Authorization: Bearer $ANN_TOKEN" -H 'Content-Type: application/json' \
      -d '{"answer":1}' "${REPLICAS[0]}/api/duels/$DUEL/answers/$n"
    # Seen before the next answer is sent: live, not at the end.
    for _ in $(seq 1 100); do [ "$(progress "$n")" -ge 1 ] && break; sleep 0.05; done
    [ "$(progress "$n")" -eq 1 ] && live=$((live + 1))
  done
  [ "$live" -eq 10 ] && ok "Bob's stream on the other replica showed each of Ann's 10 answers live" \
    || bad "Bob's stream showed $live of Ann's 10 answers in time: $(tr '\n' ' ' <"$RUN/stream" | head -c 2000)"
  state="$(curl -sf -H "Authorization: Bearer $BOB_TOKEN" "$FRONT/api/duels/$DUEL" | member state)"
  [ "$state" = open ] && ok "the duel is open for Bob once Ann has played" || bad "duel state after Ann played: $state"
  kill "$stream_pid" 2>/dev/null; stream_pid=""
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
