#!/usr/bin/env bash
# A private MariaDB server for the demo and the tests: an ordinary process with its
# own data folder, listening on 127.0.0.1 only, never a system service.
#
#   mariadb-server.sh start DIR SETTING_INI [--fresh] [--demo] [--account FILE] [--tls CERTS]
#       Starts the server in DIR unless it already runs there, then makes sure the
#       three databases exist: the songs and transaction databases named in
#       SETTING_INI and "authentification". The port is taken from the settings'
#       ServerLaguHost, which must read 127.0.0.1:PORT. --fresh drops and reloads
#       the databases; --demo loads the demo data into newly created ones.
#       The console's account comes from FILE (default build/db/account.env).
#       LYRABOX_DB_BUFFER_POOL sizes the server's cache (default 256M); a large
#       generated catalogue wants it to hold the whole songs database.
#       --tls CERTS serves TLS with CERTS/server-cert.pem and server-key.pem, made
#       with CERTS/ca.pem (the file a console's SSLCA names) when missing.
#   mariadb-server.sh certificates CERTS
#       Makes a CA and a server certificate for 127.0.0.1 signed by it in CERTS,
#       unless they are there: for tests and the demo only, never a venue's.
#   mariadb-server.sh stop DIR
#   mariadb-server.sh client DIR [ARGS...]   an administrator's client on the socket
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

die() { echo "mariadb-server: $*" >&2; exit 1; }

# Reads KEY from [SECTION] of a Windows-style INI file, ignoring case in names.
ini_value() {
    local file=$1 section=$2 key=$3
    awk -v section="$section" -v key="$key" '
        BEGIN { section = tolower(section); key = tolower(key) }
        { sub(/\r$/, "") }
        /^[ \t]*\[/ { current = tolower($0); gsub(/^[ \t]*\[|\][ \t]*$/, "", current); next }
        current == section {
            eq = index($0, "="); if (eq == 0) next
            name = substr($0, 1, eq - 1); gsub(/^[ \t]+|[ \t]+$/, "", name)
            if (tolower(name) == key) { value = substr($0, eq + 1); gsub(/^[ \t]+|[ \t]+$/, "", value); print value; exit }
        }' "$file"
}

client() {
    local dir=$1; shift
    mariadb --no-defaults --socket="$dir/mysqld.sock" --user=root "$@"
}

is_running() {
    local dir=$1
    [ -S "$dir/mysqld.sock" ] && mariadb-admin --no-defaults --socket="$dir/mysqld.sock" \
        --user=root --connect-timeout=2 ping >/dev/null 2>&1
}

# A throw-away CA (ca.pem) and a server certificate it signed for 127.0.0.1
# (server-cert.pem, server-key.pem) in DIR, for a private server's TLS.
cmd_certificates() {
    local dir=${1:?CERTS}
    if [ -f "$dir/ca.pem" ] && [ -f "$dir/server-cert.pem" ] && [ -f "$dir/server-key.pem" ]; then
        return 0
    fi
    command -v openssl >/dev/null || die "openssl is needed to make certificates"
    mkdir -p "$dir"
    (
        set -e
        cd "$dir"
        umask 077
        openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 3650 \
            -subj "/CN=lyrabox test CA $(basename "$dir")" -keyout ca-key.pem -out ca.pem \
            -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign
        openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
            -subj "/CN=127.0.0.1" -keyout server-key.pem -out server.csr
        printf 'basicConstraints=CA:FALSE\nsubjectAltName=IP:127.0.0.1,DNS:localhost\nextendedKeyUsage=serverAuth\n' >server.ext
        openssl x509 -req -in server.csr -CA ca.pem -CAkey ca-key.pem -CAcreateserial -days 3650 \
            -extfile server.ext -out server-cert.pem
        rm -f server.csr server.ext
        chmod 644 ca.pem server-cert.pem
    ) >"$dir/openssl.log" 2>&1 || { cat "$dir/openssl.log" >&2; die "making certificates in $dir failed"; }
    echo "mariadb-server: certificates in $dir"
}

start_server() {
    local dir=$1 port=$2 tls=${3:-}
    if is_running "$dir"; then
        return 0
    fi
    local tls_options=()
    if [ -n "$tls" ]; then
        tls_options=(--ssl-ca="$tls/ca.pem" --ssl-cert="$tls/server-cert.pem" --ssl-key="$tls/server-key.pem")
    fi
    mkdir -p "$dir/tmp"
    dir=$(cd "$dir" && pwd)
    local user
    user=$(id -un)
    if [ ! -d "$dir/data/mysql" ]; then
        echo "mariadb-server: initialising $dir/data"
        # A temporary folder of its own: two servers initialised at once in the
        # shared /tmp have clashed over their temporary tables.
        mariadb-install-db --no-defaults --datadir="$dir/data" --user="$user" --tmpdir="$dir/tmp" \
            --auth-root-authentication-method=normal --skip-test-db >"$dir/install.log" 2>&1 ||
            { cat "$dir/install.log" >&2; die "initialisation failed"; }
    fi
    echo "mariadb-server: starting on 127.0.0.1:$port"
    nohup mariadbd --no-defaults --datadir="$dir/data" --socket="$dir/mysqld.sock" \
        --pid-file="$dir/mysqld.pid" --log-error="$dir/mysqld.err" --tmpdir="$dir/tmp" --user="$user" \
        --bind-address=127.0.0.1 --port="$port" --skip-name-resolve \
        --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci \
        --innodb-buffer-pool-size="${LYRABOX_DB_BUFFER_POOL:-256M}" --innodb-flush-log-at-trx-commit=2 \
        --max-connections=200 "${tls_options[@]}" >/dev/null 2>&1 &
    for _ in $(seq 1 120); do
        if is_running "$dir"; then
            return 0
        fi
        sleep 0.5
    done
    tail -n 30 "$dir/mysqld.err" >&2 || true
    die "the server did not start"
}

# Loads one schema file of db/ into DATABASE (db/load-schema.sh).
load_sql() {
    local dir=$1 database=$2 file=$3
    "$repo/db/load-schema.sh" "$database" "$file" -- \
        mariadb --no-defaults --socket="$dir/mysqld.sock" --user=root ||
        die "loading $file into $database failed"
}

database_exists() {
    local dir=$1 database=$2
    [ -n "$(client "$dir" -N -e "SHOW DATABASES LIKE '$database'")" ]
}

# The console's account from FILE (LYRABOX_DB_USER, LYRABOX_DB_PASSWORD) and the
# room player's and the desk's from roomplayer-account.env and desk-account.env
# beside it (written when the build is configured; without one that account is
# not made), at 127.0.0.1 and localhost,
# with the grants of db/grants.sql.
grant_accounts() {
    local dir=$1 songs=$2 transaksi=$3 account=$4
    [ -f "$account" ] || die "no account file $account (configure the build first)"
    local player_file
    player_file="$(dirname "$account")/roomplayer-account.env"
    local desk_file
    desk_file="$(dirname "$account")/desk-account.env"
    (
        # shellcheck disable=SC1090
        . "$account"
        export LYRABOX_CONSOLE_DB_USER=$LYRABOX_DB_USER LYRABOX_CONSOLE_DB_PASSWORD=$LYRABOX_DB_PASSWORD
        if [ -f "$player_file" ]; then
            # shellcheck disable=SC1090
            . "$player_file"
            export LYRABOX_PLAYER_DB_USER LYRABOX_PLAYER_DB_PASSWORD
        else
            echo "mariadb-server: no $player_file; the room player's account is not made"
        fi
        if [ -f "$desk_file" ]; then
            # shellcheck disable=SC1090
            . "$desk_file"
            export LYRABOX_DESK_DB_USER LYRABOX_DESK_DB_PASSWORD
        else
            echo "mariadb-server: no $desk_file; the desk's account is not made"
        fi
        "$repo/db/grant.sh" --songs "$songs" --transaksi "$transaksi" --hosts "127.0.0.1 localhost" -- \
            mariadb --no-defaults --socket="$dir/mysqld.sock" --user=root
    ) || die "creating the programs' accounts failed"
}

cmd_start() {
    local dir=${1:?DIR} ini=${2:?SETTING_INI}; shift 2
    local fresh=0 demo=0 account="$repo/build/db/account.env" tls=""
    while [ $# -gt 0 ]; do
        case $1 in
            --fresh) fresh=1 ;;
            --demo) demo=1 ;;
            --account) account=$2; shift ;;
            --tls) tls=${2:?--tls CERTS}; shift ;;
            *) die "unknown option $1" ;;
        esac
        shift
    done
    [ -f "$ini" ] || die "no settings file $ini"
    local host songs transaksi transaksi_host
    host=$(ini_value "$ini" PlayerKaraoke ServerLaguHost)
    transaksi_host=$(ini_value "$ini" Transaksi ServerTransaksi)
    songs=$(ini_value "$ini" PlayerKaraoke DatabaseLagu)
    transaksi=$(ini_value "$ini" Transaksi DatabaseTransaksi)
    [[ $host =~ ^127\.0\.0\.1:([0-9]+)$ ]] || die "ServerLaguHost must be 127.0.0.1:PORT, not '$host'"
    local port=${BASH_REMATCH[1]}
    [ "$transaksi_host" = "$host" ] || die "ServerTransaksi must equal ServerLaguHost ($host)"
    [[ $songs =~ ^[A-Za-z0-9_]+$ && $transaksi =~ ^[A-Za-z0-9_]+$ ]] ||
        die "the database names must be plain names"

    if [ -n "$tls" ]; then
        cmd_certificates "$tls"
        tls=$(cd "$tls" && pwd)
    fi
    start_server "$dir" "$port" "$tls"
    if [ -n "$tls" ]; then
        # A server that runs already may have been started without TLS.
        [ "$(client "$dir" -N -e "SELECT @@have_ssl")" = YES ] ||
            die "the server in $dir does not serve TLS (stop it and start it again with --tls)"
    fi

    local name file
    for name in "$songs:songs.sql" "authentification:authentification.sql" "$transaksi:transaksi.sql"; do
        local database=${name%%:*}
        file=${name#*:}
        if [ $fresh = 1 ]; then
            client "$dir" -e "DROP DATABASE IF EXISTS \`$database\`"
        fi
        if ! database_exists "$dir" "$database"; then
            client "$dir" -e "CREATE DATABASE \`$database\` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci"
            load_sql "$dir" "$database" "$file"
            if [ $demo = 1 ]; then
                load_sql "$dir" "$database" "demo/$file"
            fi
        else
            # Procedures are replaced on every start so that a new console's schema applies.
            load_sql "$dir" "$database" "$file"
        fi
    done
    "$repo/db/migrate.sh" --songs "$songs" --transaksi "$transaksi" -- \
        mariadb --no-defaults --socket="$dir/mysqld.sock" --user=root >/dev/null ||
        die "migrating the schema failed"
    grant_accounts "$dir" "$songs" "$transaksi" "$account"
    echo "mariadb-server: ready on 127.0.0.1:$port ($songs, authentification, $transaksi)"
}

cmd_stop() {
    local dir=${1:?DIR}
    [ -f "$dir/mysqld.pid" ] || { echo "mariadb-server: not running in $dir"; return 0; }
    local pid
    pid=$(cat "$dir/mysqld.pid")
    if kill -0 "$pid" 2>/dev/null; then
        kill "$pid"
        for _ in $(seq 1 120); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.5
        done
        kill -0 "$pid" 2>/dev/null && die "the server (pid $pid) did not stop"
    fi
    rm -f "$dir/mysqld.pid"
    echo "mariadb-server: stopped"
}

case ${1:-} in
    start) shift; cmd_start "$@" ;;
    stop) shift; cmd_stop "$@" ;;
    certificates) shift; cmd_certificates "$@" ;;
    client) shift; dir=${1:?DIR}; shift; client "$dir" "$@" ;;
    *) sed -n '2,23p' "$0" >&2; exit 2 ;;
esac
