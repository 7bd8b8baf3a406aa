#!/usr/bin/env bash
# Brings the three databases forward to the newest schema version.
#
#   migrate.sh --songs NAME --transaksi NAME [--auth NAME] [--list] -- CLIENT...
#
# CLIENT... is a MariaDB client command line (for example
# "mariadb --socket=/run/mysqld/mysqld.sock --user=root"); the runner appends
# "--database=NAME" and feeds it SQL on its standard input.
#
# The base schema files (songs.sql, authentification.sql, transaksi.sql) are
# version 0: they are what every database holds before the first migration.
# Each later change is one file in migrations/, named
#
#   NNNN_DATABASE_what.sql      NNNN: the version, 4 digits, counting up from 0001
#                               DATABASE: songs, auth or transaksi
#
# and run with that database as the default one, in the same NO_BACKSLASH_ESCAPES
# mode as the schema files. The versions applied are kept in the transaction
# database's table schema_version, one row each; a migration is applied once,
# in order, and its row is written only after it succeeded. A migration that
# fails stops the run with its error and a non-zero status: the versions before
# it stay applied. (MariaDB commits every DDL statement on its own, so a failed
# migration can leave its first statements behind: the server package takes a
# dump before it migrates and restores it when the run fails.)
#
# --list prints "VERSION FILE" for each migration not yet applied and changes
# nothing.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
migrations=${LYRABOX_MIGRATIONS_DIR:-$here/migrations}

die() { echo "migrate: $*" >&2; exit 1; }

songs="" transaksi="" auth="authentification" list=0
while [ $# -gt 0 ]; do
    case $1 in
        --songs) songs=$2; shift 2 ;;
        --transaksi) transaksi=$2; shift 2 ;;
        --auth) auth=$2; shift 2 ;;
        --list) list=1; shift ;;
        --) shift; break ;;
        *) die "unknown option $1" ;;
    esac
done
[ $# -gt 0 ] || die "no client command after --"
[ -n "$songs" ] && [ -n "$transaksi" ] || die "--songs and --transaksi are required"
for name in "$songs" "$transaksi" "$auth"; do
    [[ $name =~ ^[A-Za-z0-9_]+$ ]] || die "'$name' is not a plain database name"
done
client=("$@")

run_in() {
    local database=$1; shift
    "${client[@]}" --database="$database" "$@"
}

database_for() {
    case $1 in
        songs) echo "$songs" ;;
        auth) echo "$auth" ;;
        transaksi) echo "$transaksi" ;;
        *) return 1 ;;
    esac
}

echo "CREATE TABLE IF NOT EXISTS schema_version (
    version    INT NOT NULL PRIMARY KEY,
    name       VARCHAR(200) NOT NULL,
    applied_at DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;" | run_in "$transaksi" ||
    die "cannot create schema_version in $transaksi"

current=$(echo "SELECT COALESCE(MAX(version), 0) FROM schema_version;" |
    run_in "$transaksi" --batch --skip-column-names) || die "cannot read schema_version"
[[ $current =~ ^[0-9]+$ ]] || die "schema_version holds '$current', not a version"
current=$((10#$current))

shopt -s nullglob
declare -A seen=()
for file in "$migrations"/[0-9][0-9][0-9][0-9]_*.sql; do
    base=$(basename "$file")
    [[ $base =~ ^([0-9]{4})_(songs|auth|transaksi)_[A-Za-z0-9_-]+\.sql$ ]] ||
        die "$base: a migration is named NNNN_(songs|auth|transaksi)_what.sql"
    version=$((10#${BASH_REMATCH[1]}))
    target=$(database_for "${BASH_REMATCH[2]}")
    [ -z "${seen[$version]:-}" ] || die "$base and ${seen[$version]} carry the same version"
    seen[$version]=$base
    [ "$version" -gt "$current" ] || continue
    if [ $list = 1 ]; then
        echo "$version $base"
        continue
    fi
    echo "migrate: applying $base to $target"
    if ! { echo "SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES');"
           cat "$file"; } | (cd "$here" && run_in "$target"); then
        die "$base failed; the schema stays at version $current"
    fi
    echo "INSERT INTO schema_version (version, name) VALUES ($version, '$base');" |
        run_in "$transaksi" || die "$base applied but its version could not be recorded"
    current=$version
done
if [ $list = 0 ]; then
    echo "migrate: schema at version $current"
fi
