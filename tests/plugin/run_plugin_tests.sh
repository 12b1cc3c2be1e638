#!/usr/bin/env bash
# Runs the Lister plug-in under Wine and Xvfb through the test host, which plays Total Commander.
# Usage: tests/plugin/run_plugin_tests.sh [windows build dir]   (default: build/windows)
# Prints PASS/FAIL lines and ends with "N passed, N failed"; exits non-zero on any failure.
# Screenshots land in build/screenshots/ as PNG files.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/windows}
case $build in /*) ;; *) build=$root/$build ;; esac

if [ -z "${QLN_UNDER_XVFB:-}" ]; then
  command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (apt-get install xvfb)"; echo "0 passed, 1 failed"; exit 1; }
  QLN_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build"
fi

dll=$build/Quillon.wlx64
host=$build/quillon_test_host.exe
if [ ! -f "$dll" ] || [ ! -f "$host" ]; then
  echo "missing $dll or $host: build the targets quillon_plugin and quillon_test_host first"
  echo "0 passed, 1 failed"
  exit 1
fi

export WINEPREFIX=${QLN_WINEPREFIX:-$root/build/wineprefix-plugin}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEARCH=win64
work=$root/build/plugin-test
shots=$root/build/screenshots
mkdir -p "$work" "$shots"

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi
# A host that crashes ends at once, with a non-zero status, instead of waiting behind a crash dialog.
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1

set_dpi() {
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  wine reg add 'HKCC\Software\Fonts' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  wineserver -k 2>/dev/null; wineserver -w 2>/dev/null
}

passed=0
failed=0
# Adds the "N passed, N failed" line of a run's output to the totals. A run that wrote no such
# line, or that exited non-zero although its line shows no failure (it crashed or hung after
# printing it), counts as one failure more.
tally() {  # output file, what ran, its exit status
  local line p f
  line=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$1" | tail -n 1)
  if [ -z "$line" ]; then
    echo "FAIL $2 ended without a result line (exit status $3)"
    failed=$((failed + 1))
    return
  fi
  p=${line%% passed*}; f=${line#*, }; f=${f%% failed}
  passed=$((passed + p)); failed=$((failed + f))
  if [ "$3" -ne 0 ] && [ "$f" -eq 0 ]; then
    echo "FAIL $2 exited with status $3 after its result line"
    failed=$((failed + 1))
  fi
}

run_host() {  # mode [time limit in seconds]
  local mode=$1 dir=$work/$1 limit=${2:-600}
  rm -rf "$dir"; mkdir -p "$dir/data" "$dir/shots"
  cp "$dll" "$build/Quillon-test.wlx64" "$host" "$dir/"
  python3 "$root/tests/plugin/make_test_data.py" "$dir/data"
  rm -f "$dir/data/vanished.bin"
  local out=$dir/output.txt
  (cd "$dir" && timeout "$limit" wine ./quillon_test_host.exe "$(winepath -w "$dir/Quillon.wlx64")" \
     "$(winepath -w "$dir/data")" "$(winepath -w "$dir/shots")" "$mode") 2>/dev/null | tr -d '\r' | tee "$out" \
     | grep -v '^[0-9]* passed, [0-9]* failed$'
  local status=${PIPESTATUS[0]}
  tally "$out" "test host ($mode)" "$status"
  for bmp in "$dir"/shots/*.bmp; do
    [ -f "$bmp" ] || continue
    convert "$bmp" "$shots/$(basename "${bmp%.bmp}").png"
  done
}

# QLN_PLUGIN_MODES picks modes while working on one of them; a full run takes all four.
modes=" ${QLN_PLUGIN_MODES:-normal dpi144 endurance listendurance} "
if [[ $modes == *" normal "* ]]; then
  set_dpi 96
  run_host normal 1500
  # The bad lists are held against qln --check: the native build where there is one, else qln.exe.
  native=${QLN_BIN:-$root/build/release/qln}
  if [ -x "$native" ]; then qln_cmd=("$native"); else qln_cmd=(wine "$build/qln.exe"); fi
  python3 "$root/tests/plugin/check_exports.py" "$work/normal/data" "${qln_cmd[@]}" | tee "$work/normal/exports.txt" \
    | grep -v '^[0-9]* passed, [0-9]* failed$'
  tally "$work/normal/exports.txt" "export checks" "${PIPESTATUS[0]}"
fi

if [[ $modes == *" dpi144 "* ]]; then
  set_dpi 144
  run_host dpi144
  set_dpi 96
fi

# A thousand load / next file / cancel / close cycles with resource counts around them.
if [[ $modes == *" endurance "* ]]; then
  set_dpi 96
  run_host endurance 1800
fi

# List checks loaded, moved on, cancelled and closed, with resource counts around them.
if [[ $modes == *" listendurance "* ]]; then
  set_dpi 96
  run_host listendurance 900
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
