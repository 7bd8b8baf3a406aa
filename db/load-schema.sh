#!/usr/bin/env bash
# Loads one schema file of this folder into a database.
#
#   load-schema.sh DATABASE FILE -- CLIENT...
#
# FILE is relative to this folder (songs.sql, demo/songs.sql, ...); its
# "SOURCE file;" lines are replaced by that file first, so that an error
# anywhere stops the load (the client only warns inside SOURCE). The session
# runs in NO_BACKSLASH_ESCAPES, as the programs' sessions do: procedures keep
# the mode they were created with. CLIENT... is a MariaDB client command line;
# the loader appends "--database=DATABASE" and feeds it the SQL.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

die() { echo "load-schema: $*" >&2; exit 1; }

[ $# -ge 4 ] && [ "$3" = "--" ] || die "usage: load-schema.sh DATABASE FILE -- CLIENT..."
database=$1 file=$2
shift 3
[[ $database =~ ^[A-Za-z0-9_]+$ ]] || die "'$database' is not a plain database name"

expand_sources() {
    local line
    while IFS= read -r line || [ -n "$line" ]; do
        if [[ $line =~ ^SOURCE[[:space:]]+([A-Za-z0-9_./-]+)\;$ ]]; then
            expand_sources "${BASH_REMATCH[1]}"
        else
            printf '%s\n' "$line"
        fi
    done <"$1"
}

cd "$here"
[ -f "$file" ] || die "no schema file $file in $here"
{ echo "SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES');"
  expand_sources "$file"; } | "$@" --database="$database"
