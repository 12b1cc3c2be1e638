#!/usr/bin/env bash
# SHA-1, SHA-256, SHA-512, SM3, RIPEMD-160 and BLAKE2b kernels of qln beside OpenSSL's, on one buffer in memory, with no file
# around them (bench/kernels.cpp). Builds the native release preset's qln_kernel_bench, which needs
# OpenSSL's development files (libssl-dev), then runs it with the arguments given:
# Usage: bench/kernels.sh [--size MiB] [--piece KiB] [--rounds N] [--only sha1,sha2-256,sha2-512,sm3,...]
# Prints the processor model and a Markdown table of speeds and ratios to OpenSSL with quartiles;
# asserts nothing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
[ -f build/release/build.ninja ] || cmake --preset release >/dev/null
cmake --build --preset release -j2 --target qln_kernel_bench >/dev/null
exec build/release/qln_kernel_bench "$@"
