#!/usr/bin/env bash
# Makes the programs' database accounts and gives each what db/grants.sql says.
#
#   grant.sh --songs NAME --transaksi NAME [--auth NAME] [--hosts "H1 H2"] -- CLIENT...
#
# The accounts come from the environment; a role whose user is unset or empty
# is left alone:
#   LYRABOX_CONSOLE_DB_USER, LYRABOX_CONSOLE_DB_PASSWORD   the consoles
#   LYRABOX_PLAYER_DB_USER,  LYRABOX_PLAYER_DB_PASSWORD    the room players
#   LYRABOX_DESK_DB_USER,    LYRABOX_DESK_DB_PASSWORD      the desk
# Each account is made at every host of --hosts (default "%"), its password set,
# everything it held before revoked, and the lines of grants.sql that name its
# role granted, all in one client session. CLIENT... is an administrator's
# MariaDB client command line; the SQL goes to its standard input, so no
# password appears in the process list.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
grants=${LYRABOX_GRANTS_FILE:-$here/grants.sql}

die() { echo "grant: $*" >&2; exit 1; }

songs="" transaksi="" auth="authentification" hosts="%"
while [ $# -gt 0 ]; do
    case $1 in
        --songs) songs=$2; shift 2 ;;
        --transaksi) transaksi=$2; shift 2 ;;
        --auth) auth=$2; shift 2 ;;
        --hosts) hosts=$2; shift 2 ;;
        --) shift; break ;;
        *) die "unknown option $1" ;;
    esac
done
[ $# -gt 0 ] || die "no client command after --"
[ -n "$songs" ] && [ -n "$transaksi" ] || die "--songs and --transaksi are required"
for name in "$songs" "$transaksi" "$auth"; do
    [[ $name =~ ^[A-Za-z0-9_]+$ ]] || die "'$name' is not a plain database name"
done
[ -f "$grants" ] || die "no grants file $grants"

# A user, a password or a host with a quote or a backslash would leave its literal.
plain() { [[ $1 =~ ^[^\'\"\\\`]*$ ]]; }

sql=""
for role in CONSOLE PLAYER DESK; do
    user_var="LYRABOX_${role}_DB_USER" password_var="LYRABOX_${role}_DB_PASSWORD"
    user=${!user_var:-} password=${!password_var:-}
    [ -n "$user" ] || continue
    [ -n "$password" ] || die "$password_var is empty"
    plain "$user" && plain "$password" || die "the $role account may not contain quotes or backslashes"
    for host in $hosts; do
        plain "$host" || die "host '$host' may not contain quotes or backslashes"
        who="'$user'@'$host'"
        sql+="CREATE USER IF NOT EXISTS $who IDENTIFIED BY '$password';
ALTER USER $who IDENTIFIED BY '$password';
REVOKE ALL PRIVILEGES, GRANT OPTION FROM $who;
"
        while IFS= read -r line; do
            line=${line//@SONGS@/\`$songs\`}
            line=${line//@TRANSAKSI@/\`$transaksi\`}
            line=${line//@AUTH@/\`$auth\`}
            line=${line//@$role@/$who}
            sql+="$line
"
        done < <(grep -v '^[[:space:]]*--' "$grants" | grep -F "@$role@")
    done
done
[ -n "$sql" ] || { echo "grant: no account to make"; exit 0; }
printf '%s' "$sql" | "$@" || die "granting failed"
