#!/usr/bin/env bash
# Runs a Veltora lobby on a cluster of ejabberd nodes on this machine: one
# domain, one account store and one rooms.<domain> service over N Erlang
# nodes, each with a client port of its own, all files in one folder, as the
# invoking user. For trying the clustered lobby and measuring it
# (bench/lobby_load --cluster); a site runs one node per machine with
# server/lobby/ejabberd.yml (see README.md). Never touches the system's ejabberd.
#
#   server/lobby/ejabberd-cluster.sh start|stop|status|pids
#
# start starts the nodes that are not running, so after a node failed it
# brings that node back into the cluster and leaves the others alone.
#
# Settings (environment):
#   VELTORA_CLUSTER_DIR      folder of configs, databases, logs, certificates
#                            (default: $XDG_DATA_HOME/Veltora/lobby-cluster)
#   VELTORA_CLUSTER_NODES    number of nodes (default: 2)
#   VELTORA_CLUSTER_SESSIONS logins per account at once (default: 1, as shipped)
#   VELTORA_LOBBY_DOMAIN     the lobby's domain (default: localhost)
#   VELTORA_LOBBY_PORT       client port of node 1; node k listens on port + k - 1 (default: 5222)
#   VELTORA_CLUSTER_PORTS    or the client ports of the nodes, blank-separated
#   VELTORA_LOBBY_SIGNUP_TRUSTED  any value: sign-ups are not limited (ejabberd's limit,
#                            one sign-up per address each minute, has no exceptions)
#   VELTORA_LOBBY_WATCH_PID  stop the nodes when this process ends (test harnesses)
#   VELTORA_LOBBY_ALLOW_ROOT set to 1 to run the nodes as root (refused otherwise)
# Players trust the CA file <dir>/certs/ca.pem (made by scripts/lobby-server.sh).
set -euo pipefail
umask 077

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
dir=${VELTORA_CLUSTER_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/Veltora/lobby-cluster}
nodes=${VELTORA_CLUSTER_NODES:-2}
sessions=${VELTORA_CLUSTER_SESSIONS:-1}
domain=${VELTORA_LOBBY_DOMAIN:-localhost}
port=${VELTORA_LOBBY_PORT:-5222}
erl_libs=/usr/lib/x86_64-linux-gnu

die() { echo "lobby-cluster: $*" >&2; exit 1; }

[[ $nodes =~ ^[1-9]$ ]] || die "1 to 9 nodes: $nodes"
[[ $sessions =~ ^[1-9][0-9]*$ ]] || die "logins per account is a number: $sessions"
read -r -a ports <<<"${VELTORA_CLUSTER_PORTS:-}"
if [ "${#ports[@]}" -eq 0 ]; then
  [[ $port =~ ^[0-9]{1,5}$ ]] && (( port >= 1 && port + nodes - 1 <= 65535 )) || die "not a port: $port"
  for k in $(seq 1 "$nodes"); do ports+=($((port + k - 1))); done
fi
[ "${#ports[@]}" -eq "$nodes" ] || die "one port per node: ${ports[*]}"
for p in "${ports[@]}"; do [[ $p =~ ^[0-9]{1,5}$ ]] && (( p >= 1 && p <= 65535 )) || die "not a port: $p"; done
[[ $domain =~ ^[A-Za-z0-9.-]+$ ]] || die "the domain may hold letters, digits, '.' and '-' only: $domain"
[[ $dir != *[\"\'\\]* && $dir != *[[:cntrl:]]* ]] || die "the folder may not hold quotes, backslashes or control characters"

# Node names are unique per folder, so clusters in other folders run beside this one.
tag=$(printf '%s' "$dir" | md5sum | cut -c1-8)
node_name() { echo "veltora$1-$tag@localhost"; }
node_port() { echo "${ports[$1 - 1]}"; }

# Every Erlang program here reads the cluster's cookie from $dir/.erlang.cookie
# (HOME), never from its command line; distribution listens on loopback only.
erl_env() {
  env HOME="$dir" ERL_LIBS="$erl_libs" ERL_EPMD_ADDRESS=127.0.0.1 "$@"
}
dist_args=(-kernel inet_dist_use_interface "{127,0,0,1}")

# Runs Erlang code against a node; prints what it returns.
rpc() {
  local node=$1 code=$2
  erl_env erl -sname "ctl$RANDOM-$tag@localhost" -hidden -noinput "${dist_args[@]}" \
    -eval "R = rpc:call('$node', $code), io:format(\"~p~n\", [R]), halt()." 2>/dev/null
}

node_pid() {
  local k=$1 f=$dir/node$1/pid pid
  [ -f "$f" ] || return 1
  pid=$(cat "$f"); [[ $pid =~ ^[1-9][0-9]*$ ]] && kill -0 "$pid" 2>/dev/null || return 1
  [ "$(stat -c %u "/proc/$pid")" = "$(id -u)" ] || return 1
  tr '\0' '\n' < "/proc/$pid/cmdline" | grep -qxF -- "$(node_name "$k")" || return 1
  echo "$pid"
}

write_config() {
  local k=$1 ndir=$dir/node$1 interval=60
  [ -n "${VELTORA_LOBBY_SIGNUP_TRUSTED:-}" ] && interval=infinity
  mkdir -p "$ndir/database" "$ndir/logs"
  # The shipped configuration, its macros set for this node.
  sed -e "s|^  LOBBY_DOMAIN: .*|  LOBBY_DOMAIN: $domain|" \
      -e "s|^  LOBBY_PORT: .*|  LOBBY_PORT: $(node_port "$k")|" \
      -e "s|^  LOBBY_BIND: .*|  LOBBY_BIND: \"127.0.0.1\"|" \
      -e "s|^    - /etc/ejabberd/veltora/server.pem|    - $dir/certs/server.pem\n    - $dir/certs/ca.pem|" \
      -e "s|^    - /etc/ejabberd/veltora/server.key|    - $dir/certs/server.key|" \
      -e "s|^  LOBBY_SIGNUP_INTERVAL: .*|  LOBBY_SIGNUP_INTERVAL: $interval|" \
      -e "s|^  LOBBY_SESSIONS: .*|  LOBBY_SESSIONS: $sessions|" \
      "$root/server/lobby/ejabberd.yml" > "$ndir/ejabberd.yml"
}

# A room's address as the program writes it: "<game>.<name>", every byte but
# a-z, 0-9, '-' and '_' as '=' and two hex digits.
room_node() {
  local out="" part c i
  for part in "Veltora501" "$1"; do
    [ -n "$out" ] && out+="."
    for ((i = 0; i < ${#part}; i++)); do
      c=${part:i:1}
      if [[ $c =~ [a-z0-9_-] ]]; then out+=$c; else out+=$(printf '=%02x' "'$c"); fi
    done
  done
  echo "$out"
}

# The lobby rooms every player enters are made by the server, kept, and
# owned by nobody, so that no player owns them by entering first.
make_lobby_rooms() {
  local room made
  for room in LOBBY-Veltora501 LobbyVeltoraLadder; do
    made=$(rpc "$(node_name 1)" "mod_muc_admin, create_room_with_opts, [<<\"$(room_node "$room")\">>, <<\"rooms.$domain\">>, <<\"$domain\">>, [{<<\"persistent\">>, <<\"true\">>}]]")
    [[ $made == *ok* || $made == *"already exists"* ]] || die "the lobby room $room was not made: $made"
  done
}

port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

start_node() {
  local k=$1 ndir=$dir/node$1
  write_config "$k"
  port_open "$(node_port "$k")" && die "port $(node_port "$k") is already in use"
  # A node stops with its folder's database; a cluster's nodes share one.
  local pid
  cd "$ndir"
  nohup env HOME="$dir" ERL_LIBS="$erl_libs" ERL_EPMD_ADDRESS=127.0.0.1 ERL_CRASH_DUMP_BYTES=0 \
    EJABBERD_CONFIG_PATH="$ndir/ejabberd.yml" EJABBERD_LOG_PATH="$ndir/logs/ejabberd.log" \
    erl -sname "$(node_name "$k")" -noinput "${dist_args[@]}" +K true \
    -mnesia dir "\"$ndir/database\"" -s ejabberd >"$ndir/logs/console.log" 2>&1 </dev/null &
  pid=$!
  cd - >/dev/null
  echo "$pid" >"$ndir/pid"
  if [ -n "${VELTORA_LOBBY_WATCH_PID:-}" ]; then
    nohup bash -c 'while kill -0 "$1" 2>/dev/null && kill -0 "$2" 2>/dev/null; do sleep 1; done; kill "$2" 2>/dev/null' \
      watch "$VELTORA_LOBBY_WATCH_PID" "$pid" >/dev/null 2>&1 </dev/null &
  fi
  for _ in $(seq 1 1200); do
    kill -0 "$pid" 2>/dev/null || { tail -n 20 "$ndir/logs/console.log" "$ndir/logs/ejabberd.log" >&2 2>/dev/null || true
                                    die "node $k ended at start"; }
    port_open "$(node_port "$k")" && break
    sleep 0.1
  done
  port_open "$(node_port "$k")" || die "node $k did not open port $(node_port "$k")"
  # The port opens before ejabberd's start has returned; a join of the cluster
  # then meets it half started.
  local deadline=$((SECONDS + 120))
  until [[ $(rpc "$(node_name "$k")" "application, which_applications, []") == *"{ejabberd,"* ]]; do
    kill -0 "$pid" 2>/dev/null || die "node $k ended at start"
    [ "$SECONDS" -lt "$deadline" ] || die "node $k did not finish its start"
    sleep 0.2
  done
}

start() {
  command -v erl >/dev/null && compgen -G "$erl_libs/ejabberd-*" >/dev/null ||
    die "ejabberd is not installed (apt-get install ejabberd; its system service need not run)"
  if [ "$(id -u)" -eq 0 ] && [ "${VELTORA_LOBBY_ALLOW_ROOT:-}" != 1 ]; then
    die "refusing to run the lobby as root; start it as an ordinary user (or set VELTORA_LOBBY_ALLOW_ROOT=1)"
  fi
  local k j running=() started=()
  for k in $(seq 1 "$nodes"); do node_pid "$k" >/dev/null && running+=("$k"); done
  if [ "${#running[@]}" -eq "$nodes" ]; then echo "lobby-cluster: already running"; return 0; fi
  [ -d "$dir" ] || mkdir -p -m 700 "$dir"
  [ -f "$dir/.erlang.cookie" ] || { head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n' >"$dir/.erlang.cookie"; chmod 400 "$dir/.erlang.cookie"; }
  VELTORA_LOBBY_DIR=$dir VELTORA_LOBBY_DOMAIN=$domain VELTORA_LOBBY_ALLOW_ROOT=1 "$root/scripts/lobby-server.sh" certs >/dev/null
  for k in $(seq 1 "$nodes"); do
    [[ " ${running[*]} " == *" $k "* ]] && continue
    start_node "$k"
    # A node that was in the cluster before finds it again by itself; a new
    # one joins a node that runs.
    j=${running[0]:-}
    if [ -n "$j" ] && [[ $(rpc "$(node_name "$k")" "ejabberd_admin, list_cluster, []") != *"$(node_name "$j")"* ]]; then
      local joined
      joined=$(rpc "$(node_name "$k")" "ejabberd_admin, join_cluster, [<<\"$(node_name "$j")\">>]")
      [[ $joined == *ok* ]] || die "node $k did not join the cluster: $joined"
    fi
    running+=("$k")
    started+=("$k")
  done
  make_lobby_rooms
  if [ "${#started[@]}" -lt "$nodes" ]; then
    echo "lobby-cluster: started node(s) ${started[*]} again; all $nodes run"
  else
    echo "lobby-cluster: $nodes node(s) for $domain on 127.0.0.1 ports ${ports[*]};" \
         "players trust the CA file $dir/certs/ca.pem"
  fi
}

stop() {
  local k pid
  for k in $(seq "$nodes" -1 1); do
    if pid=$(node_pid "$k"); then
      kill "$pid"
      for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -0 "$pid" 2>/dev/null && kill -9 "$pid" 2>/dev/null || true
    fi
    rm -f "$dir/node$k/pid"
  done
  echo "lobby-cluster: stopped"
}

status() {
  local k pid running=0
  for k in $(seq 1 "$nodes"); do
    if pid=$(node_pid "$k"); then
      running=$((running + 1))
      echo "node $k: running (pid $pid, port $(node_port "$k")), cluster: $(rpc "$(node_name "$k")" "ejabberd_admin, list_cluster, []" | tr -d '\n')"
    else
      echo "node $k: not running"
    fi
  done
  [ "$running" -eq "$nodes" ]
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  status) status ;;
  # The pids of the running nodes, one a line (for measuring their CPU).
  pids) for k in $(seq 1 "$nodes"); do node_pid "$k" || true; done ;;
  *) echo "usage: $0 start|stop|status|pids" >&2; exit 2 ;;
esac
