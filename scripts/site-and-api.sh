# shellcheck shell=bash
# What scripts/run and scripts/dev share, sourced by both from the repository's root: where the
# site and its API listen, the origins the API admits, the development database, and starting
# the site. The caller defines `say` (one line for the terminal) and `site_errors` (a file).
#
# ORBELUNE_ADDRESS moves the site, ORBELUNE_API_ADDRESS the API, ORBELUNE_API_DB its database;
# ORBELUNE_API_ORIGINS, when set, is taken as it is.

site_address="${ORBELUNE_ADDRESS:-:8000}"
api_address="${ORBELUNE_API_ADDRESS:-127.0.0.1:8001}"
site_port="${site_address##*:}"
site_host="${site_address%:*}"
export ORBELUNE_API_ADDRESS="$api_address"

# The address to open in a browser: a site on every interface is reached as localhost.
case "$site_host" in
  "" | 0.0.0.0 | "[::]") site_url="http://localhost:$site_port" ;;
  *) site_url="http://$site_address" ;;
esac

# The page's origin, wherever the site was moved, may read the API's answers: the guestbook
# fails on CORS otherwise.
case "$site_host" in
  "" | 0.0.0.0 | "[::]" | 127.0.0.1 | localhost)
    default_origins="http://localhost:$site_port,http://127.0.0.1:$site_port" ;;
  *) default_origins="http://$site_address" ;;
esac
export ORBELUNE_API_ORIGINS="${ORBELUNE_API_ORIGINS:-$default_origins}"

# The guestbook written while developing lives outside build/, so that `make clean` keeps it;
# git ignores the folder. One left in build/ by an older checkout moves there once.
dev_database_folder=dev-data
if [ -z "${ORBELUNE_API_DB:-}" ]; then
  mkdir -p "$dev_database_folder"
  for suffix in "" -wal -shm; do
    if [ -e "build/orbelune-api.db$suffix" ] && [ ! -e "$dev_database_folder/orbelune-api.db$suffix" ]; then
      mv "build/orbelune-api.db$suffix" "$dev_database_folder/"
    fi
  done
fi
export ORBELUNE_API_DB="${ORBELUNE_API_DB:-$dev_database_folder/orbelune-api.db}"

# The host a local probe reaches the site at.
case "$site_host" in
  "" | 0.0.0.0) probe_host=127.0.0.1 ;;
  "[::]") probe_host=::1 ;;
  *) probe_host="${site_host#[}" probe_host="${probe_host%]}" ;;
esac

site_accepts_connections() {
  (exec 3<>"/dev/tcp/$probe_host/$site_port") 2>/dev/null
}

# Waits until the site started as `pid` accepts connections (status 0) or has ended (1).
wait_until_serving() {
  local pid="$1"
  while kill -0 "$pid" 2>/dev/null; do
    site_accepts_connections && return 0
    sleep 0.05
  done
  return 1
}

say_port_taken() {
  say "port $site_port is taken by another program: nothing is served on $site_url"
  say "stop that program, or move the site, as in ORBELUNE_ADDRESS=:8080"
}

# Starts the site with the command given and waits until it serves; `site` is its pid then. A
# site that ends at start is reported, a taken port by its name (the server's own line says only
# what the system said), `site` is emptied and the status is 1. What the site writes on standard
# error is shown as it comes and kept in `site_errors`.
# shellcheck disable=SC2154 # site_errors is the caller's
start_site() {
  site=""
  # Another program answering there would pass for the site once it is started.
  if site_accepts_connections; then
    say_port_taken
    return 1
  fi
  : >"$site_errors"
  "$@" 2> >(tee "$site_errors" >&2) &
  site=$!
  if wait_until_serving "$site"; then return 0; fi
  wait "$site" 2>/dev/null
  site=""
  # tee may still be on its way with the last line.
  local _
  for _ in {1..20}; do [ -s "$site_errors" ] && break; sleep 0.05; done
  if grep -q "address already in use" "$site_errors"; then
    say_port_taken
  else
    say "the site ended at start (its error is above): nothing is served on $site_url"
  fi
  return 1
}
