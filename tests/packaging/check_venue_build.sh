#!/usr/bin/env bash
# Which builds cpack packages: the venue's own accounts and default host, yes;
# any demo value, only as demo packages. Runs cpack's check on the values as
# the build's configuration computes them.
#   check_venue_build.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
failures=0

venue_console=Venue-Console.Password-0123456789ab
venue_player=Venue-Player.Password-2026
demo_console=Demo.Only-Set.Your.Own-Per.Venue-2026
demo_player=Demo.Only-Room.Player-Account-2026
venue_host=10.20.0.5
demo_host=192.168.100.10

# console password | player password | default host | demo packages | packaged? | refusal names
cases=(
    "$venue_console|$venue_player|$venue_host|OFF|yes|"
    "$demo_console|$venue_player|$venue_host|OFF|no|consoles' demo database account"
    "$venue_console|$demo_player|$venue_host|OFF|no|room players' demo database account"
    "$venue_console|$venue_player|$demo_host|OFF|no|demo's default host"
    "$demo_console|$demo_player|$demo_host|ON|yes|"
)
for case in "${cases[@]}"; do
    IFS='|' read -r console player host demo expected names <<<"$case"
    output=$(cmake -DSOURCE_DIR="$source_dir" -DLYRABOX_DB_PASSWORD="$console" \
        -DLYRABOX_PLAYER_DB_PASSWORD="$player" -DLYRABOX_DEFAULT_HOST="$host" \
        -DCPACK_LYRABOX_DEMO_PACKAGES="$demo" -P "$source_dir/tests/packaging/venue_check_driver.cmake" 2>&1)
    status=$?
    output=$(tr -s " \n" "  " <<<"$output")
    if [ "$expected" = yes ]; then
        [ $status -eq 0 ] && grep -q packaged <<<"$output" || {
            echo "FAIL: refused $case: $output" >&2
            failures=$((failures + 1))
        }
    else
        [ $status -ne 0 ] && grep -q "refusing to package a build with the $names" <<<"$output" || {
            echo "FAIL: not refused as expected: $case: $output" >&2
            failures=$((failures + 1))
        }
    fi
done
[ $failures -eq 0 ] || exit 1
echo "cpack's check: venue values packaged, demo values refused unless asked for"
