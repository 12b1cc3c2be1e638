"""qln --verify and qln --check over many small files that share one SHA256SUMS, beside sha256sum -c on
that list; driven by bench/verify_many.sh."""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

from compare import ROOT, processor_model, timed


def make_folder(folder, count, size):
    names = [f"f{i:05d}.dat" for i in range(count)]
    for name in names:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(os.urandom(size))
    with open(os.path.join(folder, "SHA256SUMS"), "wb") as f:
        subprocess.run(["sha256sum", *names], cwd=folder, stdout=f, check=True)
    return names


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--files", type=int, default=5000, help="number of files (default 5000)")
    parser.add_argument("--size", type=int, default=1024, help="bytes per file (default 1024)")
    parser.add_argument("--runs", type=int, default=5, help="alternating runs per pair (default 5)")
    parser.add_argument("--qln", default=os.path.join(ROOT, "build", "release", "qln"))
    args = parser.parse_args()

    qln = os.path.abspath(args.qln)
    if not os.access(qln, os.X_OK):
        sys.exit(f"no qln at {qln}; build it first (cmake --preset release && cmake --build --preset release)")
    if shutil.which("sha256sum") is None:
        sys.exit("sha256sum not found")

    scratch = tempfile.mkdtemp(prefix="qln-bench-verify-")
    try:
        names = make_folder(scratch, args.files, args.size)
        peer = ["sha256sum", "-c", "--quiet", "SHA256SUMS"]
        cases = [
            ("qln -q --verify *.dat", [qln, "-q", "--verify", *names]),
            ("qln -q --verify -a sha2-256 *.dat", [qln, "-q", "--verify", "-a", "sha2-256", *names]),
            ("qln -q --check SHA256SUMS", [qln, "-q", "--check", "SHA256SUMS"]),
        ]
        print(f"Processor: {processor_model()}; {os.cpu_count()} logical processors\n")
        print(f"{args.files} files of {args.size} bytes, one SHA256SUMS; {args.runs} alternating runs, median\n")
        print("| qln | peer | qln s | peer s | qln/peer time | qln peak MiB | peer peak MiB |")
        print("|---|---|---:|---:|---:|---:|---:|")
        for label, ours in cases:
            q_t, p_t, q_m, p_m = [], [], [], []
            for _ in range(args.runs):
                t, m = timed(ours, cwd=scratch)
                q_t.append(t)
                q_m.append(m)
                t, m = timed(peer, cwd=scratch)
                p_t.append(t)
                p_m.append(m)
            q, p = statistics.median(q_t), statistics.median(p_t)
            print(f"| `{label}` | `{' '.join(peer)}` | {q:.3f} | {p:.3f} | {q / p:.2f}x | "
                  f"{max(q_m) / 1024:.1f} | {max(p_m) / 1024:.1f} |", flush=True)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
