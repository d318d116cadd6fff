#!/usr/bin/env bash
# Runs a Veltora lobby: prosody with a generated config, as the invoking user,
# with all its files in one folder. Never touches the system's prosody.
#
#   scripts/lobby-server.sh start|stop|status
#   scripts/lobby-server.sh certs   only the certificates (for another server, such
#                                   as server/lobby/ejabberd-cluster.sh)
#
# Settings (environment):
#   VELTORA_LOBBY_DIR        folder of config, data, certificates, log
#                            (default: $XDG_DATA_HOME/Veltora/lobby-server)
#   VELTORA_LOBBY_DOMAIN     the lobby's XMPP domain and certificate name (default: localhost)
#   VELTORA_LOBBY_BIND       interface to listen on (default: 127.0.0.1; 0.0.0.0 for a LAN)
#   VELTORA_LOBBY_PORT       client port (default: 5222)
#   VELTORA_LOBBY_HTTP_PORT  port of the web files /lobby/gameserver.txt and /version.txt (default: 5280)
#   VELTORA_LOBBY_PUBLIC_HOST  host name players connect to, written to gameserver.txt (default: the domain)
#   VELTORA_LOBBY_MOTD       message of the day
#   VELTORA_LOBBY_WATCH_PID  stop the server when this process ends (test harnesses)
#   VELTORA_LOBBY_SIGNUP_TRUSTED  addresses whose sign-ups are not limited, blank-separated
#                            (default: none; every address may sign up 10 names per 10 minutes)
#   VELTORA_LOBBY_ALLOW_ROOT set to 1 to run the server as root (refused otherwise)
#   VELTORA_LOBBY_CERT, VELTORA_LOBBY_KEY  a certificate of your own (PEM); without them a
#                            private CA and a server certificate are made once, and players
#                            need the CA file <dir>/certs/ca.pem
set -euo pipefail
shopt -u patsub_replacement 2>/dev/null || true
# Accounts, keys and logs are the owner's alone.
umask 077

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dir=${VELTORA_LOBBY_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/Veltora/lobby-server}
domain=${VELTORA_LOBBY_DOMAIN:-localhost}
bind=${VELTORA_LOBBY_BIND:-127.0.0.1}
port=${VELTORA_LOBBY_PORT:-5222}
http_port=${VELTORA_LOBBY_HTTP_PORT:-5280}
public_host=${VELTORA_LOBBY_PUBLIC_HOST:-$domain}
motd=${VELTORA_LOBBY_MOTD:-Welcome to the Veltora lobby.}
log_level=${VELTORA_LOBBY_LOG_LEVEL:-info}
signup_trusted=${VELTORA_LOBBY_SIGNUP_TRUSTED:-}
pidfile=$dir/prosody.pid

die() { echo "lobby-server: $*" >&2; exit 1; }

# Every setting ends up in the generated Lua config: only plain values pass.
check_settings() {
  local name value
  for name in port http_port; do
    value=${!name}
    [[ $value =~ ^[0-9]{1,5}$ ]] && (( value >= 1 && value <= 65535 )) || die "$name must be a port number: $value"
  done
  [[ $domain =~ ^[A-Za-z0-9.-]+$ ]] || die "the domain may hold letters, digits, '.' and '-' only: $domain"
  [[ $public_host =~ ^[A-Za-z0-9.:-]+$ ]] || die "not a host name: $public_host"
  [[ $bind =~ ^[0-9A-Fa-f.:*]+$ ]] || die "not an interface address: $bind"
  [[ $log_level =~ ^(debug|info|warn|error)$ ]] || die "log level is debug, info, warn or error: $log_level"
  [[ $signup_trusted =~ ^[0-9A-Fa-f.:/\ ]*$ ]] || die "trusted sign-up addresses are IP addresses or ranges: $signup_trusted"
  for value in "$dir" "$root" "${VELTORA_LOBBY_CERT:-}" "${VELTORA_LOBBY_KEY:-}"; do
    [[ $value != *[\"\\]* && $value != *[[:cntrl:]]* ]] || die "a path may not hold quotes, backslashes or control characters: $value"
  done
}

# Text as a Lua string body: every byte as a decimal escape.
lua_escaped() {
  printf '%s' "$1" | od -An -v -tu1 | tr -s ' \n' '\n\n' | sed -n 's/^\([0-9][0-9]*\)$/\\\1/p' | tr -d '\n'
}

# The pid in the pid file, when it is a live prosody of ours started with
# this folder's config; any other process is never reported (nor stopped).
running_pid() {
  [ -f "$pidfile" ] || return 1
  local pid; pid=$(cat "$pidfile" 2>/dev/null) || return 1
  [[ $pid =~ ^[1-9][0-9]*$ ]] && kill -0 "$pid" 2>/dev/null || return 1
  [ "$(stat -c %u "/proc/$pid" 2>/dev/null)" = "$(id -u)" ] || return 1
  local args; args=$(tr '\0' '\n' < "/proc/$pid/cmdline" 2>/dev/null) || return 1
  grep -q 'prosody' <<<"$args" && grep -qxF -- "$dir/prosody.cfg.lua" <<<"$args" || return 1
  echo "$pid"
}

make_certificates() {
  local certs=$dir/certs
  [ -f "$certs/server.pem" ] && [ -f "$certs/server.key" ] && return 0
  command -v openssl >/dev/null || die "openssl is needed to make the lobby's certificates"
  mkdir -p "$certs"; chmod 700 "$certs"
  local san
  if [[ $domain =~ ^[0-9.]+$ || $domain == *:* ]]; then san="IP:$domain"; else san="DNS:$domain,DNS:rooms.$domain"; fi
  [ "$public_host" != "$domain" ] && {
    if [[ $public_host =~ ^[0-9.]+$ ]]; then san="$san,IP:$public_host"; else san="$san,DNS:$public_host"; fi; }
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 3650 -subj "/CN=Veltora lobby CA ($domain)" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -keyout "$certs/ca.key" -out "$certs/ca.pem" 2>/dev/null
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "/CN=$domain" \
    -keyout "$certs/server.key" -out "$certs/server.csr" 2>/dev/null
  printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n' \
    "$san" > "$certs/server.ext"
  openssl x509 -req -in "$certs/server.csr" -CA "$certs/ca.pem" -CAkey "$certs/ca.key" -CAcreateserial \
    -days 825 -extfile "$certs/server.ext" -out "$certs/server.pem" 2>/dev/null
  # The CA signs this one certificate only: its key is not kept.
  rm -f "$certs/ca.key" "$certs/server.csr" "$certs/server.ext" "$certs/ca.srl"
  chmod 600 "$certs/server.key"
}

write_config() {
  local cert=${VELTORA_LOBBY_CERT:-$dir/certs/server.pem}
  local key=${VELTORA_LOBBY_KEY:-$dir/certs/server.key}
  local run_as_root=false
  [ "$(id -u)" -eq 0 ] && run_as_root=true
  local trusted="" address
  for address in $signup_trusted; do trusted="$trusted\"$address\"; "; done
  local text; text=$(<"$root/server/lobby/prosody.cfg.lua.in")
  local safe_motd; safe_motd=$(lua_escaped "$motd")
  text=${text//@RUN_AS_ROOT@/$run_as_root}
  text=${text//@DIR@/$dir}
  text=${text//@MODULE_DIR@/$root/server/lobby}
  text=${text//@LOG_LEVEL@/$log_level}
  text=${text//@C2S_PORT@/$port}
  text=${text//@HTTP_PORT@/$http_port}
  text=${text//@BIND@/$bind}
  text=${text//@DOMAIN@/$domain}
  text=${text//@CERT@/$cert}
  text=${text//@KEY@/$key}
  text=${text//@MOTD@/$safe_motd}
  text=${text//@SIGNUP_TRUSTED@/$trusted}
  printf '%s\n' "$text" > "$dir/prosody.cfg.lua"

  mkdir -p "$dir/www/lobby"
  printf 'server=%s\nport=%s\n' "$public_host" "$port" > "$dir/www/lobby/gameserver.txt"
  local version
  version=$(sed -n 's/^project(Veltora VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
  printf '%s\n' "${VELTORA_LOBBY_VERSION:-$version}" > "$dir/www/version.txt"
}

port_open() { (exec 3<>"/dev/tcp/$1/$2") 2>/dev/null; }

start() {
  command -v prosody >/dev/null || die "prosody is not installed (scripts/install-deps.sh)"
  check_settings
  if [ "$(id -u)" -eq 0 ]; then
    [ "${VELTORA_LOBBY_ALLOW_ROOT:-}" = 1 ] ||
      die "refusing to run the lobby server as root; start it as an ordinary user (or set VELTORA_LOBBY_ALLOW_ROOT=1)"
    echo "lobby-server: warning: running as root (VELTORA_LOBBY_ALLOW_ROOT=1)" >&2
  fi
  if pid=$(running_pid); then echo "lobby-server: already running (pid $pid)"; return 0; fi
  # A folder that exists keeps its permissions (it may be shared); what is
  # ours goes into subfolders of our own, and every file is the owner's only.
  [ -d "$dir" ] || mkdir -p -m 700 "$dir"
  mkdir -p "$dir/data"; chmod 700 "$dir/data"
  [ -n "${VELTORA_LOBBY_CERT:-}" ] || make_certificates
  write_config
  local probe=$bind; [ "$probe" = "0.0.0.0" ] && probe=127.0.0.1
  if port_open "$probe" "$port"; then die "port $port is already in use"; fi
  # Only what this start writes to the log counts.
  local logged=0
  [ -f "$dir/prosody.log" ] && logged=$(stat -c %s "$dir/prosody.log")
  nohup prosody --config "$dir/prosody.cfg.lua" >"$dir/console.log" 2>&1 </dev/null &
  local pid=$!
  echo "$pid" > "$pidfile"
  # A test harness names its own process: the server ends when it does.
  if [ -n "${VELTORA_LOBBY_WATCH_PID:-}" ]; then
    nohup bash -c 'while kill -0 "$1" 2>/dev/null && kill -0 "$2" 2>/dev/null; do sleep 1; done; kill "$2" 2>/dev/null' \
      watch "$VELTORA_LOBBY_WATCH_PID" "$pid" >/dev/null 2>&1 </dev/null &
  fi
  for _ in $(seq 1 200); do
    if ! kill -0 "$pid" 2>/dev/null; then
      tail -n 20 "$dir/console.log" "$dir/prosody.log" 2>/dev/null >&2 || true
      rm -f "$pidfile"; die "prosody ended at start"
    fi
    # Once prosody has set up both services, a port another program took
    # after the check above shows in its log: that program would answer in
    # prosody's place.
    local log
    log=$(tail -c +$((logged + 1)) "$dir/prosody.log" 2>/dev/null || true)
    if grep -q "Activated service 'http' on" <<<"$log" && grep -q "Activated service 'c2s' on" <<<"$log"; then
      if grep -q "Failed to open server port" <<<"$log"; then
        kill "$pid" 2>/dev/null || true
        rm -f "$pidfile"; die "port $port or $http_port is already in use"
      fi
    else
      sleep 0.1
      continue
    fi
    if port_open "$probe" "$port" && port_open "$probe" "$http_port"; then
      echo "lobby-server: running (pid $pid) for $domain on $bind port $port, web files on port $http_port"
      [ -z "${VELTORA_LOBBY_CERT:-}" ] && echo "lobby-server: players trust the CA file $dir/certs/ca.pem"
      return 0
    fi
    sleep 0.1
  done
  kill "$pid" 2>/dev/null || true
  die "prosody did not open port $port"
}

stop() {
  local pid
  if ! pid=$(running_pid); then rm -f "$pidfile"; echo "lobby-server: not running"; return 0; fi
  kill "$pid"
  for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && kill -9 "$pid" 2>/dev/null || true
  rm -f "$pidfile"
  echo "lobby-server: stopped"
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  status) if pid=$(running_pid); then echo "running (pid $pid)"; else echo "not running"; exit 3; fi ;;
  certs) check_settings; [ -d "$dir" ] || mkdir -p -m 700 "$dir"; make_certificates; echo "$dir/certs" ;;
  *) echo "usage: $0 start|stop|status|certs" >&2; exit 2 ;;
esac
