#!/usr/bin/env bash
# A throwaway PostgreSQL cluster in a folder of its own, listening on
# 127.0.0.1 on a free port with its socket in that folder.
#   pg-cluster.sh init DIR      make and start it; prints the kelmar:// address
#                               of a login that may create databases and roles
#   pg-cluster.sh stop DIR      stop it (fast: open sessions are cut off)
#   pg-cluster.sh start DIR     start it again, on the same port
#   pg-cluster.sh destroy DIR   stop it and remove DIR
# Used by with-pg.sh, by tests that stop the server under a workflow, and by
# reliability.sh.
set -euo pipefail

cmd=${1:-}
dir=${2:-}
if [ -z "$cmd" ] || [ -z "$dir" ]; then
    echo "usage: pg-cluster.sh init|start|stop|destroy DIR" >&2
    exit 2
fi

pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$pgbin" ] || [ ! -x "$pgbin/initdb" ]; then
    echo "pg-cluster: PostgreSQL server binaries not found (install the postgresql package)" >&2
    exit 1
fi
as_pg=()
[ "$(id -u)" = 0 ] && as_pg=(runuser -u postgres --)

start() {
    local port
    port=$(cat "$dir/port")
    "${as_pg[@]}" "$pgbin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
        -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
        start >/dev/null || { cat "$dir/server.log" >&2; exit 1; }
}

case "$cmd" in
init)
    mkdir -p "$dir"
    chmod 755 "$dir"
    [ ${#as_pg[@]} -gt 0 ] && chown postgres:postgres "$dir"
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()' >"$dir/port"
    password="kelmar-test-$$-$RANDOM"
    printf '%s\n' "$password" >"$dir/pw"
    [ ${#as_pg[@]} -gt 0 ] && chown postgres:postgres "$dir/pw"
    "${as_pg[@]}" "$pgbin/initdb" -D "$dir/data" -U postgres --auth-local=trust \
        --auth-host=scram-sha-256 --pwfile="$dir/pw" -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 \
        || { cat "$dir/initdb.log" >&2; exit 1; }
    start
    port=$(cat "$dir/port")
    "${as_pg[@]}" "$pgbin/psql" -h "$dir" -p "$port" -U postgres -d postgres -v ON_ERROR_STOP=1 -q \
        -c "CREATE ROLE kelmar LOGIN CREATEDB CREATEROLE PASSWORD '$password'" \
        -c "CREATE DATABASE kelmar_test OWNER kelmar" >/dev/null
    echo "kelmar://kelmar:${password}@127.0.0.1:${port}/kelmar_test"
    ;;
start)
    start
    ;;
stop)
    "${as_pg[@]}" "$pgbin/pg_ctl" -D "$dir/data" -m fast -w -t 60 stop >/dev/null
    ;;
destroy)
    if [ -d "$dir/data" ]; then
        "${as_pg[@]}" "$pgbin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
    fi
    rm -rf "$dir"
    ;;
*)
    echo "pg-cluster: unknown command $cmd" >&2
    exit 2
    ;;
esac
