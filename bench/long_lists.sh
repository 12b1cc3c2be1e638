#!/usr/bin/env bash
# What a long list of names, and a large tree, cost qln in memory: qln --files0-from over lists of
# 10 to a million names (of a thousand small files, named again and again), and qln -r over trees of
# a thousand to a hundred thousand files, each with its wall time and peak memory.
# Usage: bench/long_lists.sh [--names N,N,...] [--trees N,N,...] [--qln PATH]
# Prints the processor model and a Markdown table; asserts nothing.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
exec python3 "$here/long_lists.py" "$@"
