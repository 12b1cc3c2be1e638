#!/usr/bin/env bash
# Throughput of qln beside the tool a user would pick instead, on one cached file.
# Usage: bench/compare.sh [--size MiB] [--file PATH] [--min-pairs N] [--max-pairs N] [--spread PERCENT]
#                         [--qln PATH] [--only LABEL,...] [--cpus N] [--qln-cpu FEATURES]
# Each row runs pairs (qln and its peer, which goes first alternating) and takes each pair's ratio,
# peer time / qln time. Pairs go on until the interquartile range of the ratios is at most --spread
# percent of their median (default 5), once --min-pairs are in (default 5; --runs N is the same
# option under its older name), or until --max-pairs (default 21). The default file is 1 GiB of
# pseudo-random bytes, the default qln the native release build (build/release/qln). --cpus N runs
# every command on the first N logical processors (taskset), --qln-cpu sets QLN_CPU for qln's runs,
# the instruction sets it may use, to stand in for processors this one is not. Prints the processor
# model with its family and model numbers, the instruction sets qln may use and the kernel each
# family runs (qln --version), the number of processors and the date, then a Markdown table: the
# median ratio with its quartiles, "level" when they span 1.0, the median times, the number of
# pairs and the peak memory. Asserts nothing.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
exec python3 "$here/compare.py" "$@"
