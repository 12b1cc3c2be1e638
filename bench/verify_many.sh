#!/usr/bin/env bash
# qln --verify and --check over many small files with one SHA256SUMS, beside sha256sum -c on the same list.
# Usage: bench/verify_many.sh [--files N] [--size BYTES] [--runs N] [--qln PATH]
# The default is 5,000 files of 1 KiB, five alternating runs per pair, and the native release build
# of qln. Prints the processor model and a Markdown table of wall times (median) and their ratio;
# asserts nothing.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
exec python3 "$here/verify_many.py" "$@"
