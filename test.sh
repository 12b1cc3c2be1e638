#!/usr/bin/env bash
# Installs the toolchains, builds native (release and sanitizers) and Windows, and runs every test:
# natively, under the sanitizers, and the Windows executables under Wine. Each step must write the
# report named for it: a step that writes none, or exits non-zero while its report shows no failure,
# counts as a failure. The last lines name every skipped test and every failure, then say how many
# tests were skipped; the very last line is "N passed, N failed".
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$here"
PY=/usr/bin/python3
reports="$here/build/test-reports"
rm -rf "$reports"
mkdir -p "$reports"
broken=()   # steps that failed outright, each one failure
counted=()  # the counter's arguments: each test step with its exit status and the report it had to write

source scripts/ensure_packages.sh
if ! ensure_packages "${QLN_BUILD_PACKAGES[@]}" "${QLN_TEST_PACKAGES[@]}"; then
    broken+=("installing the packages: $(missing_packages "${QLN_BUILD_PACKAGES[@]}" "${QLN_TEST_PACKAGES[@]}") missing")
fi

export WINEPREFIX="$here/build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64

step() { printf '\n== %s\n' "$*"; }

build() {
    local preset=$1
    step "build $preset"
    cmake --preset "$preset" >"$reports/configure-$preset.log" 2>&1 || { cat "$reports/configure-$preset.log"; return 1; }
    cmake --build --preset "$preset" >"$reports/build-$preset.log" 2>&1
    local status=$?
    grep -v '^\[' "$reports/build-$preset.log" | tail -40
    return $status
}

build release || broken+=("build release")
build asan || broken+=("build asan")
build windows || broken+=("build windows")

# Wine: a private prefix, created once, with a persistent server so each run starts fast. Its
# background processes are started here with no pipe attached, or a reader of a test's output
# would wait for them to exit. A program that crashes ends at once instead of waiting behind a
# crash dialog.
if command -v wine >/dev/null; then
    [ -d "$WINEPREFIX" ] || step "create Wine prefix"
    wineserver -p </dev/null >/dev/null 2>&1
    wineboot -i </dev/null >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1
fi

# Each runner below records its exit status and the report it had to write; the binaries are run
# whether or not their build succeeded, so a missing one shows as a suite without a report.
unit() {  # name, command...
    local name=$1; shift
    step "unit tests: $name"
    local xml="$reports/unit-$name.xml" arg
    # A Windows program needs the report path in its own form, or GoogleTest keeps trying to
    # create the folder.
    arg=$xml
    [ "$1" = wine ] && arg="Z:${xml//\//\\}"
    "$@" --gtest_brief=1 --gtest_output="xml:$arg" >"$reports/unit-$name.log" 2>&1 </dev/null
    local status=$?
    tail -30 "$reports/unit-$name.log"
    counted+=(--step "unit tests ($name)" "$status" "$xml")
}

pytest_suite() {  # title, report name, folder; the environment says which qln to run
    local title=$1 name=$2 folder=$3
    step "$title"
    $PY -m pytest -q -p no:cacheprovider --junitxml="$reports/$name.xml" "$folder" >"$reports/$name.log" 2>&1 </dev/null
    local status=$?
    tail -30 "$reports/$name.log"
    counted+=(--step "$title" "$status" "$reports/$name.xml")
}

e2e() {  # name, runner, binary
    QLN_RUNNER=$2 QLN_BIN=$3 pytest_suite "end-to-end tests ($1)" "e2e-$1" tests/e2e
}

# The sanitizer builds stop at their first report; a leak report comes after the last test and
# turns only the exit status non-zero.
sanitizers="detect_leaks=1"
pytest_suite "test runner's own tests" runner tests/runner
unit native build/release/qln_tests
ASAN_OPTIONS=$sanitizers UBSAN_OPTIONS=print_stacktrace=1 unit sanitizers build/asan/qln_tests
unit wine wine build/windows/qln_tests.exe
e2e native native "$here/build/release/qln"
ASAN_OPTIONS=$sanitizers UBSAN_OPTIONS=print_stacktrace=1 e2e sanitizers native "$here/build/asan/qln"
e2e wine wine "$here/build/windows/qln.exe"

step "plug-in tests under Wine and Xvfb"
tests/plugin/run_plugin_tests.sh "$here/build/windows" >"$reports/plugin.log" 2>&1 </dev/null
status=$?
tail -40 "$reports/plugin.log"
counted+=(--step "plug-in tests" "$status" "$reports/plugin.log")

step "fuzz targets, briefly"
fuzz/run_brief.sh >"$reports/fuzz.log" 2>&1 </dev/null
status=$?
tail -8 "$reports/fuzz.log"
counted+=(--step "fuzz targets" "$status" "$reports/fuzz.log")

step "release zip"
./release.sh build/windows || broken+=("release zip")

command -v wineserver >/dev/null && wineserver -k >/dev/null 2>&1

for b in "${broken[@]}"; do counted+=(--broken "$b"); done
echo
if $PY scripts/count_junit.py "${counted[@]}" >"$reports/counts.txt" 2>"$reports/summary.txt" &&
   read -r passed failed <"$reports/counts.txt"; then
    cat "$reports/summary.txt"
else
    cat "$reports/summary.txt"
    for b in "${broken[@]}"; do echo "FAILED: $b"; done
    echo "FAILED: counting the results (scripts/count_junit.py)"
    passed=0
    failed=$((${#broken[@]} + 1))
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
