"""qln over many small files beside the coreutils and BLAKE3 tools on the same files; driven by
bench/many_files.sh."""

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
    parser.add_argument("--files", type=int, default=10000, help="number of files (default 10000)")
    parser.add_argument("--size", type=int, default=4096, help="bytes per file (default 4096)")
    add_pair_options(parser)
    parser.add_argument("--qln", default=os.path.join(ROOT, "build", "release", "qln"))
    args = parser.parse_args()
    min_pairs, max_pairs, spread = pair_limits(parser, args)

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
        names = make_small_files(folder, args.files, args.size, ("sha256sum", "b3sum"))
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
            # A list whose name says no algorithm, beside the same list named for it: what guessing
            # from the hashes' length costs (qln on both sides; the goal is a speed of 0.8 or more).
            shutil.copyfile(os.path.join(folder, "SHA256SUMS"), os.path.join(folder, "checksums.txt"))
            cases.append(("qln --check checksums.txt", [qln, "--check", "checksums.txt"],
                          [qln, "--check", "SHA256SUMS"], folder))
        if "--recursive" in help_text:
            cases.append(("qln -r -f sum -a sha2-256 d", [qln, "-r", "-f", "sum", "-a", "sha2-256", "d"],
                          ["sha256sum", *[os.path.join("d", n) for n in names]], scratch))

        # Warm the cache: every file read once before the first timed run.
        subprocess.run(["cat", *names], cwd=folder, stdout=subprocess.DEVNULL, check=True)
        print(f"Processor: {processor_model()}; {os.cpu_count()} logical processors\n")
        print(f"{args.files} files of {args.size} bytes; "
              + PAIRS_METHOD.format(spread=args.spread, low=min_pairs, high=max_pairs) + "\n")
        print("| qln | peer | qln s | peer s | speed (peer ÷ qln) | pairs | qln is | qln peak MiB | peer peak MiB |")
        print("|---|---|---:|---:|---:|---:|---|---:|---:|")
        for label, ours, peer, cwd in cases:
            found = measure_pairs(ours, peer, min_pairs, max_pairs, spread, cwd=cwd)
            speed, verdict = found.speed()
            q, p = statistics.median(found.ours), statistics.median(found.theirs)
            peer_label = " ".join(["qln" if peer[0] == qln else peer[0]] +
                                  [a for a in peer[1:3] if not a.endswith(".dat")]) + (
                " *" if any(a.endswith(".dat") for a in peer) else "")
            print(f"| `{label}` | `{peer_label}` | {q:.3f} | {p:.3f} | {speed} | {len(found.ratios)} | {verdict} | "
                  f"{found.our_peak / 1024:.1f} | {found.their_peak / 1024:.1f} |", flush=True)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
