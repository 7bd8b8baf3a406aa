#!/usr/bin/env bash
# Checks the venue server's package, lyrabox-server_<version>_<arch>.deb: its
# control fields, maintainer scripts, contents, the schema it carries, the
# desk's settings and the hardening of the desk's unit. Unpacks with dpkg-deb
# -x only; nothing is installed on this machine. (lyrabox-server itself runs
# against a private server in tests/server.)
#   check_server_package.sh SERVER_DEB CONSOLE_DEB SOURCE_DIR
set -uo pipefail

deb=$1
console_deb=$2
source_dir=$3
# shellcheck source=tests/packaging/package_checks.sh
. "$(dirname "${BASH_SOURCE[0]}")/package_checks.sh"

# --- control fields -------------------------------------------------------

[ "$(field Package)" = lyrabox-server ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$(dpkg-deb -f "$console_deb" Version)" ] ||
    fail "Version '$(field Version)' is not the console's '$(dpkg-deb -f "$console_deb" Version)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
summary=$(field Description | sed -n 1p)
[[ "$summary" == *"venue server"* ]] || fail "the description's summary is '$summary'"
depends=$(relation_names Depends)
for package in mariadb-server mariadb-client libqt6sql6-mysql adduser; do
    grep -qx -- "$package" <<<"$depends" || fail "Depends lacks $package (Depends: $(field Depends))"
done
# The import reads songs with libavformat, found by dpkg-shlibdeps.
grep -q '^libavformat' <<<"$depends" || fail "Depends lacks libavformat (Depends: $(field Depends))"
# A server runs no kiosk: none of the tablets' or playback PCs' packages.
for package in lyrabox lyrabox-player xinit xserver-xorg-core ntpsec-ntpdate qml6-module-qtquick; do
    ! grep -qx -- "$package" <<<"$(relation_names Depends; relation_names Recommends)" ||
        fail "the server's package pulls in $package"
done

# --- maintainer scripts ---------------------------------------------------
dpkg-deb -e "$deb" "$work/control"
[ "$(cat "$work/control/conffiles" 2>/dev/null)" = /etc/lyrabox/desk.ini ] ||
    fail "conffiles are '$(tr '\n' ' ' <"$work/control/conffiles")'"
for script in postinst prerm postrm; do
    if [ ! -x "$work/control/$script" ]; then
        fail "maintainer script $script missing or not executable"
        continue
    fi
    sh -n "$work/control/$script" || fail "$script is not valid sh"
    ! grep -qE 'lyrabox-kiosk|lyrabox-player' "$work/control/$script" ||
        fail "$script acts on a kiosk's files"
done
postinst=$work/control/postinst
line_of() { grep -n -m1 -E "$1" "$postinst" | cut -d: -f1; }
grep -qE 'adduser --system .*--home /var/lib/lyrabox-desk .*lyrabox-desk$' "$postinst" ||
    fail "postinst does not create the lyrabox-desk account"
[ -n "$(line_of '^[[:space:]]*/usr/sbin/lyrabox-server setup')" ] ||
    fail "postinst does not run lyrabox-server setup"
[ -n "$(line_of 'lyrabox-desk --settings /etc/lyrabox/desk.ini create-admin admin')" ] ||
    fail "postinst does not create the first administrator"
grep -q 'admin_file=/root/lyrabox-desk-admin.txt' "$postinst" && grep -q 'chmod 0600 "$admin_file"' "$postinst" ||
    fail "the one-time password is not written to a root-only file"
# The account first, then the databases, then the administrator, and the desk
# only after them; a failed set-up leaves the desk off.
account=$(line_of 'adduser --system')
setup=$(line_of '^[[:space:]]*/usr/sbin/lyrabox-server setup')
admin=$(line_of 'create-admin admin')
enable=$(line_of 'enable lyrabox-desk.service')
start=$(line_of 'restart lyrabox-desk.service')
if [ -z "$enable" ] || [ -z "$start" ]; then
    fail "postinst does not enable and start the desk"
elif ! [ "$account" -lt "$setup" ] || ! [ "$setup" -lt "$admin" ] || ! [ "$admin" -lt "$enable" ] ||
    ! [ "$enable" -lt "$start" ]; then
    fail "postinst's order is account $account, setup $setup, admin $admin, enable $enable, start $start"
fi
sed -n "$setup,${enable}p" "$postinst" | grep -qE '^[[:space:]]*exit [1-9]' ||
    fail "postinst goes on to the desk after a failed set-up"
grep -q 'systemctl stop lyrabox-desk.service' "$work/control/prerm" || fail "prerm does not stop the desk"
# The venue's databases and dumps survive a purge.
grep -v '^[[:space:]]*#' "$work/control/postrm" | grep -qE 'DROP|mariadb|/var/backups' &&
    fail "postrm touches the venue's databases"

# --- what postinst does ----------------------------------------------------
# The packaged postinst run with stand-ins that log their arguments, one call
# a line, in $work/calls: the set-up ends as SETUP_STATUS says.
stubs=$work/bin
mkdir -p "$stubs" "$work/run-systemd"
for name in adduser systemctl deb-systemd-helper; do
    printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$name" "$work/calls" >"$stubs/$name"
done
printf '#!/bin/sh\necho "lyrabox-server $*" >>"%s"\nexit "$SETUP_STATUS"\n' "$work/calls" >"$stubs/lyrabox-server"
printf '#!/bin/sh\necho "lyrabox-desk $*" >>"%s"\necho Pw-One.Time-123\n' "$work/calls" >"$stubs/lyrabox-desk"
printf '#!/bin/sh\nexit 0\n' >"$stubs/getent"
chmod +x "$stubs"/*
sed -e "s|/usr/sbin/lyrabox-server|$stubs/lyrabox-server|; s|/usr/bin/lyrabox-desk|$stubs/lyrabox-desk|g" \
    -e "s|/root/lyrabox-desk-admin.txt|$work/root/admin.txt|; s|/var/lib/lyrabox-server|$work/state|" \
    -e "s|/run/systemd/system|$work/run-systemd|g" "$postinst" >"$work/postinst"
mkdir -p "$work/root"
configure() {
    : >"$work/calls"
    SETUP_STATUS=$1 PATH="$stubs:$PATH" sh "$work/postinst" configure "${2:-}" >"$work/postinst.out" 2>&1
}
calls() { grep -E "^(lyrabox-|deb-systemd-helper enable|systemctl restart)" "$work/calls" | cut -d' ' -f1-3; }
# MariaDB not answering: nothing more, and the package is configured.
configure 3 || fail "postinst fails when MariaDB does not answer yet"
[ "$(calls)" = "lyrabox-server setup" ] || fail "without MariaDB postinst runs: $(calls | tr '\n' ',')"
# A failed set-up: the package says so and the desk stays off.
configure 1 && fail "postinst succeeds after a failed set-up"
[ "$(calls)" = "lyrabox-server setup" ] || fail "after a failed set-up postinst runs: $(calls | tr '\n' ',')"
# The first install: set-up, the administrator, then the desk.
configure 0 || fail "postinst failed: $(cat "$work/postinst.out")"
expected=$(printf '%s\n' "lyrabox-server setup" "lyrabox-desk --settings /etc/lyrabox/desk.ini" \
    "deb-systemd-helper enable lyrabox-desk.service" "systemctl restart lyrabox-desk.service")
[ "$(calls)" = "$expected" ] || fail "the first install runs: $(calls | tr '\n' ',')"
grep -q 'create-admin admin' "$work/calls" || fail "postinst does not create the admin"
[ "$(stat -c %a "$work/root/admin.txt" 2>/dev/null)" = 600 ] && grep -q 'Pw-One.Time-123' "$work/root/admin.txt" ||
    fail "the one-time password is not in a root-only file"
grep -q 'Pw-One.Time-123' "$work/postinst.out" || fail "the one-time password is not printed"
# An upgrade: no second administrator.
configure 0 1.0.0.0 || fail "postinst of an upgrade failed: $(cat "$work/postinst.out")"
grep -q 'create-admin' "$work/calls" && fail "an upgrade makes the administrator again"
grep -q 'systemctl restart lyrabox-desk.service' "$work/calls" || fail "an upgrade does not restart the desk"

# --- contents -------------------------------------------------------------
list_contents
share=usr/share/lyrabox-server
for executable in usr/sbin/lyrabox-server $share/db/migrate.sh $share/db/grant.sh $share/db/load-schema.sh; do
    [[ "$(mode_of "$executable")" == -rwxr-xr-x ]] ||
        fail "$executable missing or not executable (mode '$(mode_of "$executable")')"
done
for file in etc/lyrabox/desk.ini lib/systemd/system/lyrabox-desk.service \
    usr/share/doc/lyrabox-server/README.md usr/share/doc/lyrabox-server/databases.md; do
    [[ "$(mode_of "$file")" == -rw-r--r-- ]] || fail "$file missing (mode '$(mode_of "$file")')"
done
[[ "$(mode_of $share/accounts.env)" == -rw------- ]] ||
    fail "the build's accounts are not root's alone (mode '$(mode_of $share/accounts.env)')"
# The schema a server loads is the source's: base files, grants, every migration.
root=$work/root
dpkg-deb -x "$deb" "$root"
for file in songs.sql search.sql authentification.sql transaksi.sql grants.sql migrate.sh grant.sh load-schema.sh \
    $(cd "$source_dir/db" && find migrations -name '[0-9][0-9][0-9][0-9]_*.sql'); do
    cmp -s "$source_dir/db/$file" "$root/$share/db/$file" || fail "db/$file is not packaged as it is"
done
# songs.sql's SOURCE lines find their files beside it.
while read -r sourced; do
    [ -f "$root/$share/db/$sourced" ] || fail "songs.sql sources $sourced, which is not packaged"
done < <(sed -n 's/^SOURCE[[:space:]]*\([^;]*\);$/\1/p' "$root/$share/db/"*.sql)
if [ -x "$root/usr/bin/lyrabox-desk" ]; then
    [ -f "$root/usr/share/lyrabox-desk/web/index.html" ] || fail "the desk's pages are not packaged"
    [[ "$(mode_of usr/bin/lyrabox-library)" == -rwxr-xr-x ]] || fail "lyrabox-library is not packaged"
fi
while IFS= read -r path; do
    case "$path" in
        ./ | ./usr | ./usr/sbin | ./usr/sbin/lyrabox-server | ./usr/bin | ./usr/bin/lyrabox-desk) ;;
        ./usr/bin/lyrabox-library) ;;
        ./usr/share | ./usr/share/lyrabox-server | ./usr/share/lyrabox-server/*) ;;
        ./usr/share/lyrabox-desk | ./usr/share/lyrabox-desk/web | ./usr/share/lyrabox-desk/web/*) ;;
        ./usr/share/doc | ./usr/share/doc/lyrabox-server | ./usr/share/doc/lyrabox-server/*) ;;
        ./etc | ./etc/lyrabox | ./etc/lyrabox/desk.ini) ;;
        ./lib | ./lib/systemd | ./lib/systemd/system | ./lib/systemd/system/lyrabox-desk.service) ;;
        *) fail "unexpected entry $path" ;;
    esac
done <"$work/paths"
# No demo data, and no account file a venue must make its own.
grep -qE '/demo/|catalogue.sql|desk-account' "$work/paths" && fail "demo data or an account file is packaged"
grep -q '^LYRABOX_PLAYER_DB_USER=' "$root/$share/accounts.env" && grep -q '^LYRABOX_DB_USER=' "$root/$share/accounts.env" ||
    fail "accounts.env lacks the consoles' or the room players' account"

# --- the desk's settings --------------------------------------------------
ini=$root/etc/lyrabox/desk.ini
ini_value() { sed -n "s/^[[:space:]]*$1[[:space:]]*=[[:space:]]*//Ip" "$ini" | tr -d '\r'; }
for key in Listen=0.0.0.0:8080 WebRoot=/usr/share/lyrabox-desk/web StateDir=/var/lib/lyrabox-desk \
    AccountFile=/etc/lyrabox/desk-account DatabaseLagu=lagu DatabaseTransaksi=transaksi; do
    [ "$(ini_value "${key%%=*}")" = "${key#*=}" ] || fail "desk.ini: ${key%%=*} is '$(ini_value "${key%%=*}")'"
done
# Comments on lines of their own: a value is read whole by every reader.
grep -qE '^[^;[].*;' "$ini" && fail "desk.ini has a comment after a value"

# --- the desk's unit ------------------------------------------------------
unit=$root/lib/systemd/system/lyrabox-desk.service
unit_value() { sed -n "s/^$1=//p" "$unit"; }
for setting in User=lyrabox-desk Group=lyrabox-desk StateDirectory=lyrabox-desk ProtectSystem=strict \
    ProtectHome=yes PrivateTmp=yes PrivateDevices=yes NoNewPrivileges=yes CapabilityBoundingSet= \
    RestrictSUIDSGID=yes MemoryDenyWriteExecute=yes; do
    unit_value "${setting%%=*}" | grep -qx -- "${setting#*=}" ||
        fail "the unit's ${setting%%=*} is '$(unit_value "${setting%%=*}" | tr '\n' ' ')', not '${setting#*=}'"
done
# No folder made writable besides the state folder and the song library's
# (the admin's import writes it; "-": the unit starts without it).
for key in ReadWriteDirectories LogsDirectory CacheDirectory RuntimeDirectory; do
    [ -z "$(unit_value "$key")" ] || fail "the unit makes $key writable: $(unit_value "$key")"
done
[ "$(unit_value ReadWritePaths | tr '\n' ' ')" = "-/srv/lyrabox/library " ] ||
    fail "the unit makes more than the song library writable: $(unit_value ReadWritePaths)"
[ "$(unit_value ReadOnlyPaths | tr '\n' ' ')" = "-/srv/lyrabox/incoming " ] ||
    fail "the unit's ReadOnlyPaths is not the import folder: $(unit_value ReadOnlyPaths)"
[ "$(unit_value ExecStart)" = "/usr/bin/lyrabox-desk --settings /etc/lyrabox/desk.ini" ] ||
    fail "the unit's ExecStart is '$(unit_value ExecStart)'"
grep -qx 'WantedBy=multi-user.target' "$unit" || fail "the unit has no [Install] target"
if command -v systemd-analyze >/dev/null; then
    # Verified with a stand-in for the desk, which this build may not have.
    sed 's|^ExecStart=/usr/bin/lyrabox-desk|ExecStart=/bin/true|' "$unit" >"$work/lyrabox-desk.service"
    systemd-analyze verify "$work/lyrabox-desk.service" >"$work/verify" 2>&1 ||
        fail "systemd-analyze verify: $(cat "$work/verify")"
    # An exposure of 2.0 or less ("OK") on systemd's scale of 10.
    systemd-analyze security --offline=true --threshold=20 "$unit" >"$work/security" 2>&1 ||
        fail "the unit's exposure is $(grep -o 'Overall exposure level.*' "$work/security")"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed for $(basename "$deb")" >&2
    exit 1
fi
echo "$(basename "$deb"): control fields, scripts, contents, schema, settings and unit as expected"
