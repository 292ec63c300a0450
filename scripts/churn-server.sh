#!/usr/bin/env bash
# Runs a dedicated server of the sample level (as ./run.sh +dedicated 1 does, with
# game.serverMaxPlayers 64) on a copy of data/ and drives it with the churn driver: round after
# round a crowd of headless clients joins and leaves (disconnect, silence, a join cut short).
# The driver waits for its last silent clients to be timed out; the server runs a little longer
# (--linger), is stopped, and the script reports the rounds, whether the server crashed and
# every sanitizer line it wrote.
#
# Usage: scripts/churn-server.sh [--tree build-test|build-release] [--linger SECONDS]
#        [driver options: --rounds N --minutes M --clients 64 --addresses 16 --join-gap 0.12 --play 5 ...]
# With --attack-seconds S (and --attack-addresses, --attack-sockets, --attack-every,
# --newcomer-every, --newcomer-step-gap, --newcomer-from, --newcomers-must-join) the driver
# runs the attack of strangers who hold unconfirmed connections instead of rounds, and reports
# how many newcomers joined meanwhile. KV_KEEP_CHURN=1 keeps the run's folder (the server's
# log) even when it went well.
# Each round line ends with the server's resident memory (rss) at the round's end.
# The server comes from <tree>/KV2031 (default build-test: the sanitizer build), the driver
# from build-test/tests/session/kv2031_churn. Exit status 0 when the server survived every
# round with no sanitizer report; the folder of the run is kept (and named) otherwise.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tree=build-test
linger=3
driverArgs=()
while [ $# -gt 0 ]; do
  case "$1" in
    --tree) tree=$2; shift 2 ;;
    --linger) linger=$2; shift 2 ;;
    *) driverArgs+=("$1"); shift ;;
  esac
done
case "$tree" in /*) ;; *) tree="$root/$tree" ;; esac
program="$tree/KV2031"
driver="$root/build-test/tests/session/kv2031_churn"
[ -x "$tree/tests/session/kv2031_churn" ] && driver="$tree/tests/session/kv2031_churn"
for f in "$program" "$driver"; do
  if [ ! -x "$f" ]; then
    echo "churn-server: $f is not built" >&2
    exit 2
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kv2031-churn-XXXXXX")
cp -r "$root/data" "$work/install"
rm -rf "$work/install/Logs"
mkdir -p "$work/home"
port=$(python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
printf '\ngame.serverMaxPlayers 64\ngame.setServerIP 127.0.0.1\ngame.setServerPort %s\n' "$port" \
  >>"$work/install/Settings/ServerSettings.con"

# Every sanitizer report goes to its own file; the first error ends the server.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0:log_path=$work/sanitizer"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$work/sanitizer"
(cd "$work/install" && KV2031_HOME="$work/home" SDL_VIDEODRIVER=kv2031-no-video \
  exec "$program" +restart 1 +dedicated 1 >"$work/server.out" 2>"$work/server.err") &
server=$!

hosted() { grep -qs "Hosting level" "$work"/home/Logs/*.log; }
for _ in $(seq 1 900); do
  hosted && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.2
done
status=0
if ! hosted; then
  echo "churn-server: the server did not host its level (folder $work)" >&2
  status=1
else
  ASAN_OPTIONS="detect_leaks=0:log_path=$work/driver-sanitizer" \
    "$driver" --port "$port" --program "$program" --data "$work/install" --server-pid "$server" "${driverArgs[@]}" | tee "$work/churn.txt"
  driverStatus=${PIPESTATUS[0]}
  [ "$driverStatus" -eq 0 ] || status=1
  # The server's frames after the last time-outs.
  for _ in $(seq 1 "$((linger * 5))"); do
    kill -0 "$server" 2>/dev/null || break
    sleep 0.2
  done
fi

# How the players left, by the reason the server logged (10: timed out, 13: disconnected).
cat "$work"/home/Logs/*.log 2>/dev/null | grep -o "left the game (reason [0-9]*)" | sort | uniq -c |
  sed 's/^ */churn-server: /'

crashed=""
if kill -0 "$server" 2>/dev/null; then
  kill -TERM "$server"
  for _ in $(seq 1 300); do
    kill -0 "$server" 2>/dev/null || break
    sleep 0.2
  done
  if kill -0 "$server" 2>/dev/null; then
    crashed="did not stop within 60 s"
    kill -KILL "$server"
  fi
  wait "$server"
  code=$?
  [ -z "$crashed" ] && [ "$code" -gt 128 ] && [ "$code" -ne 143 ] && crashed="ended by signal $((code - 128)) on stopping"
else
  wait "$server"
  code=$?
  crashed="ended during the run (status $code)"
fi

reports=$(cat "$work"/sanitizer* "$work/server.err" 2>/dev/null |
  grep -E "ERROR: (Address|Leak|Thread|Memory)Sanitizer|runtime error:|SUMMARY: (Address|Leak|Undefined)" || true)
if [ -n "$crashed" ]; then
  echo "churn-server: the server $crashed"
  status=1
fi
if [ -n "$reports" ]; then
  echo "churn-server: sanitizer reports:"
  echo "$reports"
  status=1
fi
if [ "$status" -eq 0 ]; then
  echo "churn-server: the server survived with no sanitizer report"
  [ -n "${KV_KEEP_CHURN:-}" ] && echo "churn-server: the run is kept in $work" || rm -rf "$work"
else
  echo "churn-server: the run is kept in $work"
fi
exit "$status"
