#!/usr/bin/env bash
# qln --check on large checksum lists, beside sha256sum -c on the same lists.
# Usage: bench/check_lists.sh [--lines N] [--big-lines N] [--files N] [--min-pairs N] [--max-pairs N] [--spread PERCENT] [--qln PATH] [--keep]
# Rows: a 1,000,000-line SHA256SUMS whose files are all missing, checked with --ignore-missing
# (both tools exit non-zero because no file was verified; that is expected); the same with
# 2,000,000 lines, one run each, for peak memory; 100,000 present files of 1 KiB with the
# SHA256SUMS sha256sum wrote for them, checked verbosely and quietly.
# --keep generates the data once into build/bench-data/check-lists and reuses it while the counts
# match (100,000 files take a while to write). Prints the processor model and a Markdown table of
# median wall times, speed ratio (peer time / qln time) with its quartiles over pairs run as
# bench/compare.sh runs them (at least 3), and peak memory; asserts nothing.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
exec python3 "$here/check_lists.py" "$@"
