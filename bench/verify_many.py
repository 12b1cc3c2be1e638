"""qln --verify and qln --check over many small files that share one SHA256SUMS, beside sha256sum -c on
that list; driven by bench/verify_many.sh."""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

from compare import (PAIRS_METHOD, ROOT, add_pair_options, make_small_files, measure_pairs, pair_limits,
                     processor_model)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--files", type=int, default=5000, help="number of files (default 5000)")
    parser.add_argument("--size", type=int, default=1024, help="bytes per file (default 1024)")
    add_pair_options(parser)
    parser.add_argument("--qln", default=os.path.join(ROOT, "build", "release", "qln"))
    args = parser.parse_args()
    min_pairs, max_pairs, spread = pair_limits(parser, args)

    qln = os.path.abspath(args.qln)
    if not os.access(qln, os.X_OK):
        sys.exit(f"no qln at {qln}; build it first (cmake --preset release && cmake --build --preset release)")
    if shutil.which("sha256sum") is None:
        sys.exit("sha256sum not found")

    scratch = tempfile.mkdtemp(prefix="qln-bench-verify-")
    try:
        names = make_small_files(scratch, args.files, args.size)
        peer = ["sha256sum", "-c", "--quiet", "SHA256SUMS"]
        cases = [
            ("qln -q --verify *.dat", [qln, "-q", "--verify", *names]),
            ("qln -q --verify -a sha2-256 *.dat", [qln, "-q", "--verify", "-a", "sha2-256", *names]),
            ("qln -q --check SHA256SUMS", [qln, "-q", "--check", "SHA256SUMS"]),
        ]
        print(f"Processor: {processor_model()}; {os.cpu_count()} logical processors\n")
        print(f"{args.files} files of {args.size} bytes, one SHA256SUMS; "
              + PAIRS_METHOD.format(spread=args.spread, low=min_pairs, high=max_pairs) + "\n")
        print("| qln | peer | qln s | peer s | speed (peer ÷ qln) | pairs | qln is | qln peak MiB | peer peak MiB |")
        print("|---|---|---:|---:|---:|---:|---|---:|---:|")
        for label, ours in cases:
            found = measure_pairs(ours, peer, min_pairs, max_pairs, spread, cwd=scratch)
            speed, verdict = found.speed()
            q, p = statistics.median(found.ours), statistics.median(found.theirs)
            print(f"| `{label}` | `{' '.join(peer)}` | {q:.3f} | {p:.3f} | {speed} | {len(found.ratios)} | {verdict} | "
                  f"{found.our_peak / 1024:.1f} | {found.their_peak / 1024:.1f} |", flush=True)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
