#!/usr/bin/env bash
# qln over many small files, beside sha256sum, md5sum and b3sum on the same files (and the checking
# and recursive runs where this qln has them, and qln on a list named checksums.txt beside the same
# list named SHA256SUMS: what guessing the algorithm costs), each peer once alone and once as a user
# gives it every processor (xargs -P, each copy an equal share of the files or of the list).
# Usage: bench/many_files.sh [--files N] [--size BYTES] [--min-pairs N] [--max-pairs N] [--spread PERCENT]
#                            [--qln PATH] [--cpus N] [--qln-cpu FEATURES]
# The default is 10,000 files of 4 KiB of random bytes and the native release build of qln. Each row
# runs pairs as bench/compare.sh does, until the ratio's spread is known; --cpus and --qln-cpu are as
# there. Prints the machine as bench/compare.sh does and a Markdown table of wall times (median),
# speed ratio with its quartiles and peak memory; asserts nothing.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
exec python3 "$here/many_files.py" "$@"
