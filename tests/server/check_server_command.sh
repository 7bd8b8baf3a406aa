#!/usr/bin/env bash
# lyrabox-server against a private MariaDB of its own (a data folder in a
# temporary directory, reached on its socket only, no TCP port): set-up on an
# empty server, an upgrade from version 0 with data, a migration that fails,
# a backup restored, and song requests purged.
#   check_server_command.sh BUILD_DIR SOURCE_DIR
set -uo pipefail

build_dir=$1
source_dir=$2
command=$source_dir/packaging/server/lyrabox-server
work=$(mktemp -d)
server_pid=""
cleanup() {
    if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
        kill "$server_pid"
        while kill -0 "$server_pid" 2>/dev/null; do sleep 0.2; done
    fi
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# --- a private server ---------------------------------------------------------
socket=$work/mysqld.sock
mkdir -p "$work/data" "$work/tmp"
user=$(id -un)
mariadb-install-db --no-defaults --datadir="$work/data" --user="$user" --tmpdir="$work/tmp" \
    --auth-root-authentication-method=normal --skip-test-db >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; echo "FAIL: cannot initialise a private server" >&2; exit 1; }
mariadbd --no-defaults --datadir="$work/data" --socket="$socket" --skip-networking \
    --pid-file="$work/mysqld.pid" --log-error="$work/mysqld.err" --tmpdir="$work/tmp" --user="$user" \
    --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci \
    --innodb-buffer-pool-size=64M --innodb-flush-log-at-trx-commit=0 --skip-innodb-doublewrite --sync-binlog=0 >/dev/null 2>&1 &
server_pid=$!
root() { mariadb --no-defaults --socket="$socket" --user=root "$@"; }
for _ in $(seq 1 120); do
    root -e "SELECT 1" >/dev/null 2>&1 && break
    kill -0 "$server_pid" 2>/dev/null || { cat "$work/mysqld.err" >&2; exit 1; }
    sleep 0.25
done

# --- the command's surroundings -------------------------------------------------
cat >"$work/desk.ini" <<EOF
[Desk]
Listen=127.0.0.1:8080          ; address:port to listen on
StateDir=$work/state
AccountFile=$work/desk-account
[PlayerKaraoke]
ServerLaguHost=127.0.0.1:3306
DatabaseLagu=venue_lagu        ; the songs database
[Transaksi]
ServerTransaksi=127.0.0.1:3306
DatabaseTransaksi=venue_transaksi
EOF
# The build's accounts of the consoles and room players, as the package holds them.
cat "$build_dir/db/account.env" "$build_dir/db/roomplayer-account.env" >"$work/accounts.env"
# shellcheck disable=SC1091
. "$work/accounts.env"
export LYRABOX_DESK_SETTINGS=$work/desk.ini LYRABOX_SERVER_SOCKET=$socket \
    LYRABOX_SERVER_HOSTS=localhost LYRABOX_SERVER_BACKUPS=$work/backups \
    LYRABOX_SERVER_DB_DIR=$source_dir/db LYRABOX_SERVER_ACCOUNTS=$work/accounts.env \
    LYRABOX_CONSOLE_ACCOUNT=$work/no-such-account
server() {
    local started=$SECONDS
    "$command" "$@" >"$work/out" 2>"$work/err"
    local status=$?
    echo "lyrabox-server $1: $((SECONDS - started)) s" >&2
    return $status
}
databases=(venue_lagu authentification venue_transaksi)

# Every row of the three databases, their tables, procedures and triggers, as
# text (a table's next AUTO_INCREMENT value aside).
state() {
    mariadb-dump --no-defaults --socket="$socket" --user=root --skip-dump-date --routines \
        --triggers --databases "${databases[@]}" 2>&1 |
        grep -v '^-- Dump completed' | sed -E 's/ AUTO_INCREMENT=[0-9]+//'
}
# As an account, on the socket: the client's status (0 ran, 1 refused).
as() {
    local who=$1 password=$2 database=$3 statement=$4
    mariadb --no-defaults --socket="$socket" --user="$who" --password="$password" \
        ${database:+--database="$database"} -N -e "$statement" >/dev/null 2>"$work/as.err"
}
latest_version() {
    find "${LYRABOX_MIGRATIONS_DIR:-$source_dir/db/migrations}" -name '[0-9][0-9][0-9][0-9]_*.sql' -printf '%f\n' |
        sort | tail -n 1 | cut -c1-4 | sed 's/^0*//' | grep . || echo 0
}
schema_version() { root -N -e "SELECT COALESCE(MAX(version), 0) FROM venue_transaksi.schema_version"; }
# Rows the guests and the venue made, with texts that quoting must keep.
add_rows() {
    root venue_transaksi -e "INSERT INTO kamar VALUES (7, 'ROOM 07', 'BILL-7', 1, 1);
        INSERT INTO torder_room VALUES ('RO2601010001', 7, '2026-01-01 21:00:00', 'it''s \\\\ \"x\" é', 1);
        INSERT INTO torderroom_rinci (co, idmenu, qty, idorder, catatan)
            VALUES ('RO2601010001', 'MK001', 2, 'BILL-7', 'pedas; ''sekali''');"
    root venue_lagu -e "INSERT INTO playlist (idplaylist, namaroom, ukey, idlagu) VALUES (1, 'ROOM 07', 'AB12', 1);
        INSERT INTO requestlagu (namaroom, nama, email, judul1, pesan, waktu) VALUES ('ROOM 07', 'Ña', 'a@b.invalid', 'LAGU', '', '2026-01-01 20:00:00');"
}

# --- 1. set-up on an empty server -------------------------------------------------
if ! server setup; then
    fail "setup on an empty server failed: $(cat "$work/err")"
fi
for database in "${databases[@]}"; do
    [ -n "$(root -N -e "SHOW DATABASES LIKE '$database'")" ] || fail "setup did not create $database"
done
[ "$(schema_version)" = "$(latest_version)" ] ||
    fail "the new databases are at version '$(schema_version)', not $(latest_version)"
[ "$(stat -c %a "$work/desk-account" 2>/dev/null)" = 640 ] ||
    fail "the desk's account file is not 0640 ($(stat -c %a "$work/desk-account" 2>/dev/null))"
desk_user=$(sed -n 's/^User=//p' "$work/desk-account")
desk_password=$(sed -n 's/^Password=//p' "$work/desk-account")
[ "${#desk_password}" -ge 24 ] || fail "the desk's password is '${desk_password}'"
# Each account runs what its program runs and is refused the rest.
as "$LYRABOX_DB_USER" "$LYRABOX_DB_PASSWORD" venue_lagu "CALL ViewKategori()" ||
    fail "the console's account cannot list the song groups: $(cat "$work/as.err")"
as "$LYRABOX_DB_USER" "$LYRABOX_DB_PASSWORD" authentification "CALL remote_room('1111')" ||
    fail "the console's account cannot look up a code: $(cat "$work/as.err")"
as "$LYRABOX_DB_USER" "$LYRABOX_DB_PASSWORD" venue_lagu "DELETE FROM playlist" &&
    fail "the console's account may empty the playlist"
as "$LYRABOX_DB_USER" "$LYRABOX_DB_PASSWORD" venue_transaksi "UPDATE kamar SET orderid = 'X'" &&
    fail "the console's account may repoint a bill"
as "$LYRABOX_PLAYER_DB_USER" "$LYRABOX_PLAYER_DB_PASSWORD" venue_lagu \
    "SELECT p.id, l.durasi FROM playlist p JOIN lagu l ON l.idlagu = p.idlagu" ||
    fail "the room player's account cannot read the playlist: $(cat "$work/as.err")"
as "$LYRABOX_PLAYER_DB_USER" "$LYRABOX_PLAYER_DB_PASSWORD" venue_lagu \
    "INSERT INTO playlist (idplaylist, namaroom, ukey, idlagu) VALUES (1, 'R', 'K', 1)" &&
    fail "the room player's account may add to the playlist"
as "$desk_user" "$desk_password" "" "SELECT 1" ||
    fail "the desk's account cannot connect: $(cat "$work/as.err")"

# A second run keeps the desk's password and every row.
add_rows
before=$(state)
server setup || fail "setup a second time failed: $(cat "$work/err")"
[ "$(sed -n 's/^Password=//p' "$work/desk-account")" = "$desk_password" ] ||
    fail "a second setup changed the desk's password"
[ "$(state)" = "$before" ] || fail "a second setup changed the databases"

# --- 2. backup and restore --------------------------------------------------------
if server backup "$work/saved"; then
    dump=$(tail -n 1 "$work/out")
    [[ $(basename "$dump") =~ ^lyrabox-[0-9]{8}-[0-9]{6}\.sql$ ]] || fail "the backup is named '$dump'"
    [ "$(stat -c %a "$dump")" = 600 ] || fail "the backup is readable by others"
else
    fail "backup failed: $(cat "$work/err")"
    dump=/nonexistent
fi
# Rows changed, removed and added, a table dropped, a procedure lost.
root venue_transaksi -e "DELETE FROM torderroom_rinci; UPDATE kamar SET orderid = 'GONE';
    INSERT INTO kamar VALUES (8, 'ROOM 08', 'BILL-8', 0, 0); DROP PROCEDURE Caller;"
root venue_lagu -e "DROP TABLE requestlagu; DELETE FROM playlist;"
server restore "$dump" || fail "restore failed: $(cat "$work/err")"
[ "$(state)" = "$before" ] || {
    fail "the restored databases differ from the backup"
    diff <(echo "$before") <(state) | head -n 20 >&2
}
as "$LYRABOX_DB_USER" "$LYRABOX_DB_PASSWORD" venue_transaksi "CALL Caller('ROOM 07', 1)" ||
    fail "after the restore the console cannot call: $(cat "$work/as.err")"
root venue_transaksi -e "DELETE FROM panggilan"
# What is not a dump of these databases is refused, and nothing changes.
echo "DROP DATABASE venue_lagu;" >"$work/not-a-dump.sql"
if server restore "$work/not-a-dump.sql"; then
    fail "restore took a file that is no dump"
fi
grep -q 'not a MariaDB dump' "$work/err" || fail "restore of a wrong file says: $(cat "$work/err")"
[ "$(state)" = "$before" ] || fail "a refused restore changed the databases"

# --- 3. a migration that fails leaves the databases as they were ------------------
migrations=$work/migrations
mkdir -p "$migrations"
cp "$source_dir"/db/migrations/[0-9]*.sql "$migrations"/ 2>/dev/null
cat >"$migrations/9001_transaksi_good.sql" <<'EOF'
CREATE TABLE IF NOT EXISTS migrated (id INT PRIMARY KEY);
ALTER TABLE kamar ADD COLUMN IF NOT EXISTS lantai INT NOT NULL DEFAULT 0;
UPDATE kamar SET lantai = 2;
EOF
cat >"$migrations/9002_songs_broken.sql" <<'EOF'
CREATE TABLE IF NOT EXISTS half_done (id INT PRIMARY KEY);
DELETE FROM playlist;
ALTER TABLE no_such_table ADD COLUMN x INT;
EOF
if LYRABOX_MIGRATIONS_DIR=$migrations server migrate; then
    fail "a broken migration was reported as success"
fi
grep -q '9002_songs_broken.sql failed' "$work/err" || fail "the failure does not name the migration: $(cat "$work/err")"
grep -q 'restored from .*as they were' "$work/err" || fail "the failure does not say the databases were restored: $(cat "$work/err")"
[ "$(state)" = "$before" ] || {
    fail "a failed migration left the databases changed"
    diff <(echo "$before") <(state) | head -n 20 >&2
}

# --- 4. an upgrade from version 0 (the base schema with data) keeps every row -----
# With the migrations of this version and one that changes a table of rows.
rm "$migrations/9002_songs_broken.sql"
export LYRABOX_MIGRATIONS_DIR=$migrations
root -e "DROP DATABASE venue_lagu; DROP DATABASE authentification; DROP DATABASE venue_transaksi;"
for pair in venue_lagu:songs.sql authentification:authentification.sql venue_transaksi:transaksi.sql; do
    database=${pair%%:*}
    file=${pair#*:}
    root -e "CREATE DATABASE $database"
    (cd "$source_dir/db" && root --database="$database" -e "SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES'); SOURCE $file; SOURCE demo/$file;") ||
        fail "cannot load version 0 of $database"
done
add_rows
# Every table of version 0 with its columns, one "database table columns" a line.
root -N -e "SELECT table_schema, table_name,
        GROUP_CONCAT(CONCAT('\`', column_name, '\`') ORDER BY ordinal_position)
    FROM information_schema.columns
    WHERE table_schema IN ('venue_lagu', 'authentification', 'venue_transaksi')
    GROUP BY table_schema, table_name ORDER BY table_schema, table_name" >"$work/version-0-columns"
# The rows of those tables in those columns, as they read now.
rows_of_version_0() {
    local database table columns
    while IFS=$'\t' read -r database table columns; do
        echo "== $database.$table"
        root -N "$database" -e "SELECT $columns FROM \`$table\` ORDER BY $columns" 2>&1
    done <"$work/version-0-columns"
}
version_0_rows=$(rows_of_version_0)
[ "$(wc -l <<<"$version_0_rows")" -gt 400 ] || fail "version 0 holds too few rows to tell"
[ "$(latest_version)" -ge 9001 ] || fail "the upgrade has no migration to apply"
server setup || fail "the upgrade from version 0 failed: $(cat "$work/err")"
[ "$(schema_version)" = "$(latest_version)" ] || fail "the upgrade left version '$(schema_version)'"
after_rows=$(rows_of_version_0)
[ "$after_rows" = "$version_0_rows" ] || {
    fail "the upgrade from version 0 lost or changed rows"
    diff <(echo "$version_0_rows") <(echo "$after_rows") | head -n 20 >&2
}
[ "$(root -N venue_transaksi -e "SELECT COUNT(*) FROM kamar WHERE lantai = 2")" = 3 ] ||
    fail "the upgrade's migration did not run on the rooms"

# --- 5. the venue's own console account replaces the built-in one -----------------
printf 'User=venue_console\r\nPassword=Venue-Own.Password-1\r\n' >"$work/console-account"
LYRABOX_CONSOLE_ACCOUNT=$work/console-account server setup ||
    fail "setup with the venue's console account failed: $(cat "$work/err")"
as venue_console Venue-Own.Password-1 venue_lagu "CALL ViewKategori()" ||
    fail "the venue's console account cannot list the song groups: $(cat "$work/as.err")"
as "$LYRABOX_DB_USER" "$LYRABOX_DB_PASSWORD" venue_lagu "CALL ViewKategori()" &&
    fail "the built-in console account still enters beside the venue's own"
# Accounts tied to other hosts enter from those alone.
LYRABOX_CONSOLE_ACCOUNT=$work/console-account LYRABOX_SERVER_HOSTS="127.0.0.1 10.20.0.%" server setup ||
    fail "setup with other hosts failed: $(cat "$work/err")"
hosts_of() { root -N -e "SELECT GROUP_CONCAT(host ORDER BY host) FROM mysql.user WHERE user = '$1'"; }
[ "$(hosts_of "$LYRABOX_PLAYER_DB_USER")" = "10.20.0.%,127.0.0.1" ] ||
    fail "the room players' account is at $(hosts_of "$LYRABOX_PLAYER_DB_USER")"
[ "$(hosts_of venue_console)" = "10.20.0.%,127.0.0.1" ] || fail "the consoles' account is at $(hosts_of venue_console)"
[ "$(hosts_of "$LYRABOX_DB_USER")" = NULL ] || fail "the built-in console account is at $(hosts_of "$LYRABOX_DB_USER")"
[ "$(hosts_of "$desk_user")" = "127.0.0.1,localhost" ] || fail "the desk's account is at $(hosts_of "$desk_user")"

# --- 6. song requests older than a set age are purged, and nothing else ----------
requests() { root -N venue_lagu -e "SELECT GROUP_CONCAT(nama ORDER BY nama) FROM requestlagu"; }
root venue_lagu -e "DELETE FROM requestlagu;
    INSERT INTO requestlagu (namaroom, nama, email, telp, pesan, waktu, selesai) VALUES
        ('ROOM 07', 'd40', 'a@b.invalid', '0812', '', NOW() - INTERVAL 40 DAY, 0),
        ('ROOM 07', 'd31', 'a@b.invalid', '0812', '', NOW() - INTERVAL 31 DAY, 1),
        ('ROOM 07', 'd10', 'a@b.invalid', '0812', '', NOW() - INTERVAL 10 DAY, 0),
        ('ROOM 07', 'd00', 'a@b.invalid', '0812', '', NOW(), 0);"
# Everything else.
others() {
    mariadb-dump --no-defaults --socket="$socket" --user=root --skip-dump-date --routines \
        --triggers --ignore-table=venue_lagu.requestlagu --databases "${databases[@]}" 2>&1 |
        sed -E 's/ AUTO_INCREMENT=[0-9]+//'
}
before=$(others)
for refused in abc 0 -3 7d 100000; do
    server purge-requests "$refused"
    [ $? -eq 2 ] || fail "purge-requests took '$refused' days: $(cat "$work/err")"
done
[ "$(requests)" = d00,d10,d31,d40 ] || fail "a refused purge removed requests: $(requests)"
server purge-requests || fail "purge-requests failed: $(cat "$work/err")"
[ "$(requests)" = d00,d10 ] || fail "purge-requests (30 days) left $(requests)"
grep -q 'removed 2 song requests that arrived more than 30 days ago' "$work/out" ||
    fail "purge-requests says: $(cat "$work/out")"
server purge-requests 5 || fail "purge-requests 5 failed: $(cat "$work/err")"
[ "$(requests)" = d00 ] || fail "purge-requests 5 left $(requests)"
[ "$(others)" = "$before" ] || {
    fail "purge-requests changed more than the song requests"
    diff <(echo "$before") <(others) | head -n 20 >&2
}

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) of lyrabox-server failed" >&2
    exit 1
fi
echo "lyrabox-server: setup, second setup, backup and restore, failed migration, upgrade from version 0 and purge of song requests as expected"
