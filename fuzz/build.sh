#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer, apart from
# the main CMake build (which uses GCC). Usage: fuzz/build.sh [OUT_DIR]   (default build/fuzz)
# Needs: clang (clang++) and libclang-rt-<version>-dev, which holds libFuzzer.
set -eu
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
out="${1:-$here/build/fuzz}"
mkdir -p "$out"

# cli.cpp prints the version: write the header that CMake configures from the project() line.
generated="$(cd "$out" && pwd)/generated"
version=$(sed -n 's/^project(Quillon VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
IFS=. read -r major minor patch tweak <<<"$version"
mkdir -p "$generated"
sed -e "s/@PROJECT_VERSION@/$version/;s/@PROJECT_VERSION_MAJOR@/$major/;s/@PROJECT_VERSION_MINOR@/$minor/" \
    -e "s/@PROJECT_VERSION_PATCH@/$patch/;s/@PROJECT_VERSION_TWEAK@/$tweak/" cmake/version.h.in >"$out/qln_version.h.new"
# Rewritten only when it changes, or every file that includes it would be compiled again.
cmp -s "$out/qln_version.h.new" "$generated/qln_version.h" && rm "$out/qln_version.h.new" ||
    mv "$out/qln_version.h.new" "$generated/qln_version.h"
CXX="${CXX_FUZZ:-clang++}"
command -v "$CXX" >/dev/null || { echo "fuzz/build.sh: $CXX not found (apt-get install clang)" >&2; exit 1; }
command -v ninja >/dev/null || { echo "fuzz/build.sh: ninja not found (apt-get install ninja-build)" >&2; exit 1; }

# The parsers, the platform layer, the services and the command line are instrumented for coverage;
# the hash algorithms only get the sanitizers, so the fuzzer spends its effort on input handling.
# The hash kernels that need instruction-set flags of their own are left out (QLN_PORTABLE_ONLY):
# the fuzzers are about input handling, and the portable code computes the same digests.
common="-std=c++20 -g -O1 -fno-omit-frame-pointer -Wall -Wextra -Wpedantic -DQLN_PORTABLE_ONLY -I$here -I$generated"
san="-fsanitize=address,undefined -fno-sanitize-recover=undefined"
cover="-fsanitize=fuzzer-no-link"

{
    echo "cxx_cover = $CXX $common $san $cover"
    echo "cxx_plain = $CXX $common $san"
    echo "link = $CXX -fsanitize=fuzzer,address,undefined -pthread"
    echo "rule cover"
    echo "  command = \$cxx_cover -MMD -MF \$out.d -c \$in -o \$out"
    echo "  depfile = \$out.d"
    echo "  deps = gcc"
    echo "  description = CXX \$in"
    echo "rule plain"
    echo "  command = \$cxx_plain -MMD -MF \$out.d -c \$in -o \$out"
    echo "  depfile = \$out.d"
    echo "  deps = gcc"
    echo "  description = CXX \$in"
    echo "rule archive"
    echo "  command = rm -f \$out && ar crs \$out \$in"
    echo "rule exe"
    echo "  command = \$link \$in -o \$out"
    echo "  description = LINK \$out"
    objs=()
    for src in core/algorithms/*.cpp; do
        obj="obj/${src//\//_}.o"
        echo "build $obj: plain $here/$src"
        objs+=("$obj")
    done
    for src in core/*.cpp platform/*_posix.cpp platform/ini_text.cpp services/*.cpp cli/*.cpp; do
        [ "$src" = cli/main.cpp ] && continue  # each target has its own entry point
        obj="obj/${src//\//_}.o"
        echo "build $obj: cover $here/$src"
        objs+=("$obj")
    done
    echo "build libqln_fuzz.a: archive ${objs[*]}"
    for target in "$here"/fuzz/fuzz_*.cpp; do
        name="$(basename "$target" .cpp)"
        echo "build obj/$name.o: cover $target"
        echo "build $name: exe obj/$name.o libqln_fuzz.a"
    done
} >"$out/build.ninja.new"
if ! cmp -s "$out/build.ninja.new" "$out/build.ninja" 2>/dev/null; then
    mv "$out/build.ninja.new" "$out/build.ninja"
else
    rm "$out/build.ninja.new"
fi
ninja -C "$out" -j "${FUZZ_JOBS:-2}" >"$out/build.log" 2>&1 || { tail -60 "$out/build.log" >&2; exit 1; }
