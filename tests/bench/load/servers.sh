# shellcheck shell=bash disable=SC2154 # repo and load_seconds come from the script sourcing this
# How the load benchmarks set up each server and the load generator: the cores each gets,
# orbelune, nginx and h2o as their best users configure them for a static site, today's nginx
# compressing every answer, the fixed-answer yardstick, and one wrk run. Sourced by
# tests/bench/load/run and tests/bench/load/profile, which set `repo` and `load_seconds` first.
# Every server listens on 127.0.0.1 only.

server="${BENCH_SERVER:-$repo/build/native/orbelune}" # another build of orbelune, to compare
# A second build run beside it, in the same rotation (main's, to show what a change bought).
baseline_server="${BENCH_BASELINE:-}"
fixed_answer_server="$repo/build/native/tests/bench/fixed_answer/fixed_answer_server"
brotli_static_module=/usr/lib/nginx/modules/ngx_http_brotli_static_module.so
nginx_bin="$(command -v nginx || true)"
[ -n "$nginx_bin" ] || [ ! -x /usr/sbin/nginx ] || nginx_bin=/usr/sbin/nginx
h2o_bin="$(command -v h2o || true)"

# Prints what is missing, as a line saying the part is skipped, and fails; else succeeds.
missing_tools() {
  local missing=() tool
  for tool in wrk curl gzip brotli "$@"; do command -v "$tool" >/dev/null || missing+=("$tool"); done
  [ -n "$nginx_bin" ] || missing+=(nginx)
  [ -n "$h2o_bin" ] || missing+=(h2o)
  [ -f "$brotli_static_module" ] || missing+=(libnginx-mod-http-brotli-static)
  [ -x "$server" ] || missing+=("$server")
  [ -z "$baseline_server" ] || [ -x "$baseline_server" ] || missing+=("$baseline_server")
  [ -x "$fixed_answer_server" ] || missing+=("$fixed_answer_server")
  ((${#missing[@]} == 0)) && return 0
  echo "skipped: missing ${missing[*]}"
  return 1
}

# A temporary folder for every server's files, removed with the servers stopped at exit.
make_work_folder() {
  work="$(mktemp -d -t orbelune-load-XXXXXX)"
  started_pids=()
  trap stop_servers EXIT
  # A thousand clients on each side need more descriptors than a login shell's default.
  ulimit -n 65536 2>/dev/null || ulimit -n "$(ulimit -Hn)" 2>/dev/null || true
}
stop_servers() {
  local pid
  for pid in "${started_pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${started_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}

# The servers and the load generator run on cores of their own: sharing them, wrk's threads and
# the servers' would take turns, and a run would measure wrk as much as the server. Every server
# gets the same third of the cores and as many threads or worker processes as those cores, wrk
# the rest: on loopback the kernel does much of a connection's work on the sender's core.
# Sets threads, load_threads, server_cpus, on_server_cores and on_load_cores.
allowed_cores() {
  local list ranges range
  list=$(taskset -cp $$ 2>/dev/null | sed 's/.*: *//')
  [ -n "$list" ] || { seq 0 $(($(nproc) - 1)); return; }
  IFS=',' read -ra ranges <<<"$list"
  for range in "${ranges[@]}"; do
    if [[ $range == *-* ]]; then seq "${range%-*}" "${range#*-}"; else echo "$range"; fi
  done
}
split_cores() {
  local cores
  mapfile -t cores < <(allowed_cores)
  local server_cores=${BENCH_SERVER_CORES:-$(((${#cores[@]} + 2) / 3))}
  on_server_cores=() on_load_cores=() server_cpus=""
  if ((${#cores[@]} > 1 && server_cores < ${#cores[@]})); then
    server_cpus=$(IFS=','; echo "${cores[*]:0:server_cores}")
    local load_cpus
    load_cpus=$(IFS=','; echo "${cores[*]:server_cores}")
    threads=$server_cores
    load_threads=$((${#cores[@]} - server_cores))
    on_server_cores=(taskset -c "$server_cpus")
    on_load_cores=(taskset -c "$load_cpus")
    echo "every server on cores $server_cpus with $threads threads or workers;" \
      "wrk with $load_threads threads on cores $load_cpus"
  else
    threads=${#cores[@]}
    load_threads=4
  fi
}

# A port nobody listens on now. Another process may take it first; callers retry then.
free_port() {
  local port
  for _ in $(seq 50); do
    port=$((20000 + RANDOM % 40000))
    if ! ss -Hltn "sport = :$port" 2>/dev/null | grep -q .; then
      echo "$port"
      return 0
    fi
  done
  return 1
}

# Waits until `url` answers, for at most 10 s; fails at once when process `pid` has ended.
wait_for() {
  local url="$1" pid="$2"
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || return 1
    curl -s -o /dev/null --max-time 1 "$url" && return 0
    sleep 0.1
  done
  return 1
}

# Starts a server on a free port, three tries. `$1` names it (its folder under $work and the
# variables it sets: NAME_port, NAME_pid), `$2` is a function that writes its configuration for
# a port into the folder and prints the command line, `$3` the path to wait for.
start_server() {
  local name="$1" configure="$2" probe="$3" dir="$work/$1"
  mkdir -p "$dir"
  for _ in 1 2 3; do
    local port command
    port=$(free_port) || break
    mapfile -t command < <("$configure" "$port" "$dir")
    "${on_server_cores[@]}" "${command[@]}" >"$dir/output.log" 2>&1 &
    local pid=$!
    if wait_for "http://127.0.0.1:$port$probe" "$pid"; then
      printf -v "${name}_port" '%s' "$port"
      printf -v "${name}_pid" '%s' "$pid"
      started_pids+=("$pid")
      return 0
    fi
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  echo "$name did not start; its output:" >&2
  cat "$dir"/*.log >&2 2>/dev/null || true
  return 1
}

# orbelune runs from a folder of its own holding a copy of web/, so its static copy of the site
# is written there and not into the work tree. A copy, made as the peers' tree is: a file's
# pages in the page cache are laid out by how the file was written (the kernel's large folios
# for a copy, small pages for a file a build wrote piece by piece), and sendfile costs up to a
# fifth more on the small ones. A page names its address after the request's host, the copy
# after ORBELUNE_PUBLIC_URL: the two agree when that is the address wrk asks.
configure_orbelune() {
  local port="$1" dir="$2"
  if [ ! -e "$dir/web" ]; then
    mkdir -p "$dir/web"
    cp -RL "$repo/web/." "$dir/web/"
  fi
  printf '%s\n' /usr/bin/env -C "$dir" ORBELUNE_ADDRESS="127.0.0.1:$port" \
    ORBELUNE_PUBLIC_URL="http://127.0.0.1:$port" "$server"
}

# The baseline build, set up as orbelune is.
configure_orbelune_base() {
  local server="$baseline_server"
  configure_orbelune "$@"
}

# The peers' tree: orbelune's own static export at the root ("/about" is about.html) and a copy
# of web/ under /web/, every text-like file beside its `gzip -9` and `brotli -q 11` forms, as a
# deployer who precompresses lays it out. Made in the temporary folder, never in the work tree.
stage_peer_site() {
  local site="$work/site"
  cp -R "$work/orbelune/staticsite" "$site"
  mkdir -p "$site/web"
  cp -RL "$repo/web/." "$site/web/"
  find "$site" -type f \( -name '*.html' -o -name '*.css' -o -name '*.js' -o -name '*.wasm' \
    -o -name '*.json' -o -name '*.webmanifest' -o -name '*.svg' -o -name '*.txt' \
    -o -name '*.xml' \) -print0 |
    while IFS= read -r -d '' file; do
      gzip -9 -n -k -f "$file"
      brotli -q 11 -k -f "$file"
    done
}

# Starts orbelune, stages the peers' tree from its export, then starts the peers named.
start_servers() {
  start_server orbelune configure_orbelune / || return 1
  stage_peer_site
  local peer
  for peer in "${@:2}"; do
    start_server "$peer" "configure_$peer" /web/static/style.css || return 1
  done
}

# What both nginx setups share: nginx as one would set it up for this site, with files kept
# open (and the names try_files looks for in vain remembered: a page is "/about" before it is
# "/about.html"), sendfile, tcp_nopush, the types and charset the site's own server sends, and limits that
# let a thousand clients in. `$3` is the compression part of the server block.
write_nginx_conf() {
  local port="$1" dir="$2" compression="$3" modules="${4:-}"
  local user_line=""
  if [ "$(id -u)" -eq 0 ]; then user_line="user root;"; fi
  cat >"$dir/nginx.conf" <<CONF
$user_line
$modules
daemon off;
worker_processes $threads;
worker_rlimit_nofile 65536;
pid $dir/nginx.pid;
error_log $dir/error.log;
events { worker_connections 8192; }
http {
  access_log off;
  include /etc/nginx/mime.types;
  types { application/wasm wasm; text/javascript js; }
  default_type application/octet-stream;
  charset utf-8;
  charset_types text/html text/css text/javascript text/plain text/xml;
  sendfile on;
  tcp_nopush on;
  tcp_nodelay on;
  keepalive_requests 1000000;
  open_file_cache max=1000 inactive=60s;
  open_file_cache_valid 60s;
  open_file_cache_errors on;
  client_body_temp_path $dir/body;
  proxy_temp_path $dir/proxy;
  fastcgi_temp_path $dir/fastcgi;
  uwsgi_temp_path $dir/uwsgi;
  scgi_temp_path $dir/scgi;
  server {
    listen 127.0.0.1:$port reuseport backlog=65535;
    root $work/site;
    index index.html;
    location / { try_files \$uri \$uri.html \$uri/ =404; }
$compression
  }
}
CONF
  printf '%s\n' "$nginx_bin" -p "$dir" -c "$dir/nginx.conf"
}

# nginx sending the precompressed siblings: what a deployer who cares about speed runs.
configure_nginx_static() {
  write_nginx_conf "$1" "$2" "    gzip_static on;
    brotli_static on;
    gzip_vary on;" "load_module $brotli_static_module;"
}

# Today's reference: nginx compressing every answer with gzip at level 1 (no brotli).
configure_nginx_gzip1() {
  write_nginx_conf "$1" "$2" "    gzip on;
    gzip_comp_level 1;
    gzip_types text/css text/javascript application/javascript application/json application/manifest+json application/wasm;"
}

# h2o sending the same precompressed siblings. "/about" is named as a file, since h2o has no
# try_files; the rest is the folder with its index.
configure_h2o() {
  local port="$1" dir="$2"
  local user_line=""
  if [ "$(id -u)" -eq 0 ]; then user_line="user: root"; fi
  cat >"$dir/h2o.conf" <<CONF
$user_line
num-threads: $threads
max-connections: 65536
listen:
  host: 127.0.0.1
  port: $port
pid-file: $dir/h2o.pid
error-log: $dir/error.log
file.send-compressed: ON
file.index: [ "index.html" ]
file.mime.addtypes:
  "text/html; charset=utf-8": .html
  "text/css; charset=utf-8": .css
  "text/javascript; charset=utf-8": .js
  "application/wasm": .wasm
hosts:
  default:
    paths:
      /about:
        file.file: $work/site/about.html
      /:
        file.dir: $work/site
CONF
  printf '%s\n' "$h2o_bin" -c "$dir/h2o.conf"
}

# The yardstick answers with orbelune's own answer for a target ("/" gzip, for example), head and
# body as the answer check saved them in its folder, sent the way named there.
configure_fixed_answer() {
  local port="$1" dir="$2"
  local way=()
  if [ "$(cat "$dir/way")" = sendfile ]; then way=(--sendfile); fi
  printf '%s\n' "$fixed_answer_server" "${way[@]}" "$port" "$threads" "$dir/head" "$dir/body"
}

# One wrk run of BENCH_SECONDS against a URL; prints "requests/s p99-ms errors requests".
wrk_run() {
  local url="$1" clients="$2" encoding="$3" mode="$4"
  local headers=()
  [ "$encoding" = identity ] || headers+=(-H "Accept-Encoding: $encoding")
  [ "$mode" = close ] && headers+=(-H "Connection: close")
  local wrk_threads=$load_threads
  ((clients < wrk_threads)) && wrk_threads=$clients
  "${on_load_cores[@]}" wrk -t"$wrk_threads" -c"$clients" -d"${load_seconds}s" --timeout 5s \
    --latency "${headers[@]}" "$url" |
    awk '
      function ms(v) {
        if (v ~ /us$/) return v / 1000; if (v ~ /ms$/) return v + 0
        if (v ~ /m$/) return v * 60000; if (v ~ /s$/) return v * 1000; return v
      }
      /^ +99%/ { p99 = ms($2) }
      / requests in / { total = $1 }
      /^Requests\/sec/ { rate = $2 }
      /Non-2xx/ { bad += $NF }
      /Socket errors/ { gsub(/,/, ""); bad += $4 + $6 + $8 + $10 }
      END { printf "%d %.2f %d %d\n", rate, p99, bad, total }'
}
