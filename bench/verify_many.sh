#!/usr/bin/env bash
# qln --verify and --check over many small files with one SHA256SUMS, beside sha256sum -c on the same list.
# Usage: bench/verify_many.sh [--files N] [--size BYTES] [--min-pairs N] [--max-pairs N] [--spread PERCENT] [--qln PATH]
# The default is 5,000 files of 1 KiB and the native release build of qln. Each row runs pairs as
# bench/compare.sh does, until the ratio's spread is known. Prints the processor model and a Markdown
# table of wall times (median) and the speed ratio with its quartiles; asserts nothing.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
exec python3 "$here/verify_many.py" "$@"
