# How the load benchmark sets up and starts each server: orbelune, nginx and h2o as their best
# users configure them for a static site, today's nginx compressing every answer, and the
# fixed-answer yardstick. Sourced by tests/bench/load/run, which sets `work`, `repo`, `threads`
# and `on_server_cores` (the taskset prefix) first. Every server listens on 127.0.0.1 only.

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

# orbelune runs from a folder of its own holding a link to web/, so its static copy of the site
# is written there and not into the work tree. A page names its address after the request's
# host, the copy after ORBELUNE_PUBLIC_URL: the two agree when that is the address wrk asks.
configure_orbelune() {
  local port="$1" dir="$2"
  [ -e "$dir/web" ] || ln -s "$repo/web" "$dir/web"
  printf '%s\n' /usr/bin/env -C "$dir" ORBELUNE_ADDRESS="127.0.0.1:$port" \
    ORBELUNE_PUBLIC_URL="http://127.0.0.1:$port" "$server"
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

# What both nginx setups share: nginx as one would set it up for this site, with files kept
# open, sendfile, tcp_nopush, the types and charset the site's own server sends, and limits that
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

# The yardstick answers with orbelune's own answer for a target ("/" gzip, for example): the
# body, type and encoding that the answer check saved in its folder.
configure_fixed_answer() {
  local port="$1" dir="$2"
  printf '%s\n' "$fixed_answer_server" "$port" "$threads" "$dir/body" "$(cat "$dir/type")" \
    "$(cat "$dir/encoding")"
}
