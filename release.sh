#!/usr/bin/env bash
# Packs the Windows deliverables into build/dist/Quillon-<version>-win64.zip: qln.exe, the Lister
# plug-in with the pluginst.inf that lets Total Commander offer to install it, and a short readme;
# and puts the Debian package of the native build beside it (build/dist/qln_<version>_amd64.deb).
# The version is the one the builds were made with (their configured qln_version.h, from
# CMakeLists.txt).
# Usage: ./release.sh [windows build dir] [native build dir]   (default: build/windows build/release)
set -eu
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build=${1:-$here/build/windows}
case $build in /*) ;; *) build=$PWD/$build ;; esac
native=${2:-$here/build/release}
case $native in /*) ;; *) native=$PWD/$native ;; esac

for f in "$build/qln.exe" "$build/Quillon.wlx64" "$build/generated/qln_version.h" "$here/plugin/pluginst.inf"; do
    [ -f "$f" ] || { echo "release: missing $f (build the Windows preset first)" >&2; exit 1; }
done
[ -f "$native/CMakeCache.txt" ] || { echo "release: missing $native (configure the release preset first)" >&2; exit 1; }
version=$(sed -n 's/^#define QLN_VERSION_TEXT "\(.*\)"$/\1/p' "$build/generated/qln_version.h")
[ -n "$version" ] || { echo "release: no version in $build/generated/qln_version.h" >&2; exit 1; }
dist=$here/build/dist
zip=$dist/Quillon-$version-win64.zip
mkdir -p "$dist"

python3 - "$zip" "$build/qln.exe" "$build/Quillon.wlx64" "$here/plugin/pluginst.inf" "$version" <<'PY'
import os
import sys
import zipfile

target, qln, plugin, inf, version = sys.argv[1:]

# The test build of the plug-in reads switches from the environment; the shipped one must not.
with open(plugin, "rb") as f:
    image = f.read()
if b"QUILLON_TEST" in image or "QUILLON_TEST".encode("utf-16-le") in image:
    sys.exit(f"release: {plugin} holds a QUILLON_TEST switch; only the test build may")
readme = f"""Quillon {version} for Windows x64
==============================

Quillon.wlx64  Lister plug-in for Total Commander (64-bit). Open this zip in Total Commander and
               confirm the installation it offers (pluginst.inf); or add the file by hand under
               Configuration > Options > Plugins > Lister plugins. View a file with F3, then choose
               Quillon from the Lister's Plugins menu: it computes the selected hashes, compares them
               with a pasted hash (hex or Base64), checks a .sha256, .md5, .sfv or SHA256SUMS file
               beside the file, copies and exports the results. "Settings..." chooses the algorithms.

qln.exe        The same hashes on the command line: qln --help lists the options, qln --list the
               76 algorithms.

Settings are kept in Quillon.ini beside the plug-in, or in %APPDATA%\\Quillon when that folder
cannot be written.
""".replace("\n", "\r\n")

tmp = target + ".tmp"
with zipfile.ZipFile(tmp, "w", compression=zipfile.ZIP_DEFLATED) as z:
    # The inf first, as the file manager's installer looks for it at the top of the archive.
    z.write(inf, "pluginst.inf")
    z.write(plugin, "Quillon.wlx64")
    z.write(qln, "qln.exe")
    z.writestr("readme.txt", readme)
os.replace(tmp, target)
with zipfile.ZipFile(target) as z:
    bad = z.testzip()
    if bad is not None:
        sys.exit(f"release: {bad} is damaged in {target}")
    print(f"release: {target}")
    for info in z.infolist():
        print(f"  {info.file_size:>10}  {info.filename}")
PY

# The Debian package, made by CPack from the native build (cmake --build DIR --target package).
native_version=$(sed -n 's/^#define QLN_VERSION_TEXT "\(.*\)"$/\1/p' "$native/generated/qln_version.h" 2>/dev/null)
if [ "$native_version" != "$version" ]; then
    echo "release: $native is version ${native_version:-unknown}, $build is $version" >&2
    exit 1
fi
log=$dist/package.log
cmake --build "$native" --target package >"$log" 2>&1 || { cat "$log" >&2; echo "release: the package failed" >&2; exit 1; }
deb=qln_${version}_amd64.deb
cp "$native/$deb" "$dist/$deb"
echo "release: $dist/$deb"
dpkg-deb -c "$dist/$deb" | awk '$1 !~ /^d/ { printf "  %10s  %s\n", $3, $6 }'
