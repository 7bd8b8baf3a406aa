# What the package checks share; sourced by each, whose $deb names the package
# (it may be set after sourcing). Gives a temporary folder $work, removed at
# exit; fail MESSAGE, counted in $failures; the control fields of $deb (field,
# relation_names); and its contents: list_contents writes $work/contents
# (dpkg-deb -c) and $work/paths ("./path" or "./path -> target", one a line),
# mode_of PATH prints a listed path's mode.
# shellcheck shell=bash
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

field() { dpkg-deb -f "$deb" "$1"; }
# The package names of a relation field, one a line, without versions.
relation_names() { field "$1" | sed -e 's/([^)]*)//g' | tr -d ' \t' | tr ',|' '\n' | grep -v '^$'; }

list_contents() {
    dpkg-deb -c "$deb" >"$work/contents"
    awk '{ path = $6; for (i = 7; i <= NF; i++) path = path " " $i; print path }' \
        "$work/contents" | sed 's:/$::' >"$work/paths"
}
mode_of() { awk -v p="./$1" '$6 == p || $6 == p "/" { print $1 }' "$work/contents"; }

# The kiosk's X server takes no VT switch and no zap from a keyboard: both
# options on, in a ServerFlags section of the snippet at $1 (an unpacked path).
check_x_server_flags() {
    local server_flags option
    server_flags=$(sed -e 's/#.*//' "$1" 2>/dev/null |
        awk 'tolower($1) == "section" && tolower($2) == "\"serverflags\"" { inside = 1; next }
             tolower($1) == "endsection" { inside = 0 }
             inside && NF { $1 = $1; print }')
    for option in DontVTSwitch DontZap; do
        grep -qix "option \"$option\" \"\(true\|on\|yes\|1\)\"" <<<"$server_flags" ||
            fail "$(basename "$1") does not set $option in ServerFlags (found: $server_flags)"
    done
}
