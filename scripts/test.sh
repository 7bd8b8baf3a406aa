#!/usr/bin/env bash
# The whole test suite on a fresh Debian 12 machine: installs what it needs,
# builds and runs every test with AddressSanitizer and UndefinedBehaviorSanitizer,
# runs each fuzz target for a bounded time, then builds and runs the suite once
# more as it ships. The tests run against private MariaDB servers on 127.0.0.1,
# started and stopped by the suite itself.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$repo"

# Each phase says how long it took, so that a slow one shows in the log; the
# suite's own summary stays the last thing printed.
started=$SECONDS
took() {
    echo "=== $1 took $((SECONDS - started)) s"
    started=$SECONDS
}

"$repo/scripts/deps.sh"
took "installing the packages"

jobs=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1

run_suite() {
    local dir=$1; shift
    cmake -S "$repo" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    took "build in ${dir##*/}"
    ctest --test-dir "$dir" -j "$jobs" --timeout 900
}

echo "=== sanitizer build (ASan + UBSan) ==="
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_suite "$repo/build-sanitize" -DLYRABOX_SANITIZE=ON -DLYRABOX_BUILD_BENCH=OFF \
    -DLYRABOX_TEST_DB_PORT=33316
took "the sanitizer build's tests"

if [ -x "$repo/scripts/fuzz.sh" ]; then
    echo "=== fuzz targets ==="
    "$repo/scripts/fuzz.sh" "${LYRABOX_FUZZ_SECONDS:-60}"
    took "fuzzing"
fi

echo "=== test suite ==="
# Line tables only (-g1): backtraces name file and line, and the suite builds a
# fifth faster than with full debug information.
run_suite "$repo/build" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
