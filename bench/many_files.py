"""qln over many small files beside the coreutils and BLAKE3 tools on the same files; driven by
bench/many_files.sh."""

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
    with open(os.path.join(folder, "B3SUMS"), "wb") as f:
        subprocess.run(["b3sum", *names], cwd=folder, stdout=f, check=True)
    return names


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--files", type=int, default=10000, help="number of files (default 10000)")
    parser.add_argument("--size", type=int, default=4096, help="bytes per file (default 4096)")
    parser.add_argument("--runs", type=int, default=5, help="alternating runs per pair (default 5)")
    parser.add_argument("--qln", default=os.path.join(ROOT, "build", "release", "qln"))
    args = parser.parse_args()

    qln = os.path.abspath(args.qln)
    if not os.access(qln, os.X_OK):
        sys.exit(f"no qln at {qln}; build it first (cmake --preset release && cmake --build --preset release)")
    missing = [tool for tool in ("sha256sum", "md5sum", "b3sum") if shutil.which(tool) is None]
    if missing:
        sys.exit("not found: " + ", ".join(missing))
    help_text = subprocess.run([qln, "--help"], capture_output=True, text=True).stdout

    scratch = tempfile.mkdtemp(prefix="qln-bench-many-")
    try:
        folder = os.path.join(scratch, "d")
        os.mkdir(folder)
        names = make_folder(folder, args.files, args.size)
        # label, qln command, peer command, where both run
        cases = [
            ("qln -a sha2-256 -f sum *", [qln, "-a", "sha2-256", "-f", "sum", *names], ["sha256sum", *names], folder),
            ("qln -a md5 -f sum *", [qln, "-a", "md5", "-f", "sum", *names], ["md5sum", *names], folder),
            ("qln -a blake3 -f sum *", [qln, "-a", "blake3", "-f", "sum", *names], ["b3sum", *names], folder),
        ]
        if "--check" in help_text:
            cases.append(("qln --check SHA256SUMS", [qln, "--check", "SHA256SUMS"],
                          ["sha256sum", "-c", "SHA256SUMS"], folder))
            if shutil.which("rhash"):
                cases.append(("qln --check SHA256SUMS", [qln, "--check", "SHA256SUMS"],
                              ["rhash", "-c", "SHA256SUMS"], folder))
            cases.append(("qln --check B3SUMS -a blake3", [qln, "--check", "B3SUMS", "-a", "blake3"],
                          ["b3sum", "--check", "B3SUMS"], folder))
        if "--recursive" in help_text:
            cases.append(("qln -r -f sum -a sha2-256 d", [qln, "-r", "-f", "sum", "-a", "sha2-256", "d"],
                          ["sha256sum", *[os.path.join("d", n) for n in names]], scratch))

        # Warm the cache: every file read once before the first timed run.
        subprocess.run(["cat", *names], cwd=folder, stdout=subprocess.DEVNULL, check=True)
        print(f"Processor: {processor_model()}; {os.cpu_count()} logical processors\n")
        print(f"{args.files} files of {args.size} bytes; {args.runs} alternating runs, median\n")
        print("| qln | peer | qln s | peer s | qln/peer speed | qln peak MiB | peer peak MiB |")
        print("|---|---|---:|---:|---:|---:|---:|")
        for label, ours, peer, cwd in cases:
            q_t, p_t, q_m, p_m = [], [], [], []
            for _ in range(args.runs):
                t, m = timed(ours, cwd=cwd)
                q_t.append(t)
                q_m.append(m)
                t, m = timed(peer, cwd=cwd)
                p_t.append(t)
                p_m.append(m)
            q, p = statistics.median(q_t), statistics.median(p_t)
            peer_label = " ".join(peer[:1] + [a for a in peer[1:3] if not a.endswith(".dat")]) + (
                " *" if any(a.endswith(".dat") for a in peer) else "")
            print(f"| `{label}` | `{peer_label}` | {q:.3f} | {p:.3f} | {p / q:.2f}x | "
                  f"{max(q_m) / 1024:.1f} | {max(p_m) / 1024:.1f} |", flush=True)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
