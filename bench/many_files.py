"""qln over many small files beside the coreutils and BLAKE3 tools on the same files; driven by
bench/many_files.sh."""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

from compare import (PAIRS_METHOD, ROOT, add_machine_options, add_pair_options, machine_line, machine_setup,
                     make_small_files, measure_pairs, pair_limits)


def parallel(folder, command, names, processes, name, share=None):
    """`command` over `names` as a user gives it every processor: xargs running `processes` copies at
    once, each on `share` of the names (kept in the file `name` in `folder`), by default an equal share."""
    with open(os.path.join(folder, name), "w") as f:
        f.write("\n".join(names) + "\n")
    share = share or -(-len(names) // processes)
    return ["xargs", "-a", name, "-P", str(processes), "-n", str(share)] + command


def split_list(folder, list_name, processes):
    """The lines of the list `list_name` in `processes` lists of their own, for checkers run side by
    side; returns their names."""
    with open(os.path.join(folder, list_name), "rb") as f:
        lines = f.readlines()
    share = -(-len(lines) // processes)
    parts = []
    for i in range(0, len(lines), share):
        parts.append(f"{list_name}.part{len(parts):02d}")
        with open(os.path.join(folder, parts[-1]), "wb") as f:
            f.writelines(lines[i:i + share])
    return parts


def peer_text(peer, qln):
    """A peer command as the table shows it: the files it is given as "*", xargs by its -P, qln as qln."""
    if peer[0] == "xargs":
        tool = peer[peer.index("-n") + 2:]
        listed = " *" if peer[2] in ("NAMES", "WALKED") else " (one part of the list each)"
        return f"xargs -P{peer[peer.index('-P') + 1]} " + " ".join(tool) + listed
    shown = ["qln" if a == qln else a for a in peer if not a.endswith(".dat")]
    return " ".join(shown[:3]) + (" *" if len(shown) < len(peer) else "")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--files", type=int, default=10000, help="number of files (default 10000)")
    parser.add_argument("--size", type=int, default=4096, help="bytes per file (default 4096)")
    add_pair_options(parser)
    parser.add_argument("--qln", default=os.path.join(ROOT, "build", "release", "qln"))
    add_machine_options(parser)
    args = parser.parse_args()
    min_pairs, max_pairs, spread = pair_limits(parser, args)
    pinned, qln_env = machine_setup(parser, args)
    processes = args.cpus or os.cpu_count()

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
        # label, qln command, peer command, where both run; each peer once alone and once as a user
        # gives it every processor
        def both(label, ours, tool, cwd=folder):
            return [(label, ours, tool + names, cwd),
                    (label, ours, parallel(folder, tool, names, processes, "NAMES"), cwd)]

        cases = both("qln -a sha2-256 -f sum *", [qln, "-a", "sha2-256", "-f", "sum", *names], ["sha256sum"])
        cases += both("qln -a md5 -f sum *", [qln, "-a", "md5", "-f", "sum", *names], ["md5sum"])
        cases += both("qln -a blake3 -f sum *", [qln, "-a", "blake3", "-f", "sum", *names], ["b3sum"])
        if "--check" in help_text:
            check = [qln, "--check", "SHA256SUMS"]
            sha_parts = split_list(folder, "SHA256SUMS", processes)
            cases.append(("qln --check SHA256SUMS", check, ["sha256sum", "-c", "SHA256SUMS"], folder))
            if shutil.which("rhash"):
                cases.append(("qln --check SHA256SUMS", check, ["rhash", "-c", "SHA256SUMS"], folder))
            cases.append(("qln --check SHA256SUMS", check,
                          parallel(folder, ["sha256sum", "-c"], sha_parts, processes, "SHA_PARTS", 1), folder))
            b3_check = [qln, "--check", "B3SUMS", "-a", "blake3"]
            b3_parts = split_list(folder, "B3SUMS", processes)
            cases.append(("qln --check B3SUMS -a blake3", b3_check, ["b3sum", "--check", "B3SUMS"], folder))
            cases.append(("qln --check B3SUMS -a blake3", b3_check,
                          parallel(folder, ["b3sum", "--check"], b3_parts, processes, "B3_PARTS", 1), folder))
            # A list whose name says no algorithm, beside the same list named for it: what guessing
            # from the hashes' length costs (qln on both sides; the goal is a speed of 0.8 or more).
            shutil.copyfile(os.path.join(folder, "SHA256SUMS"), os.path.join(folder, "checksums.txt"))
            cases.append(("qln --check checksums.txt", [qln, "--check", "checksums.txt"],
                          [qln, "--check", "SHA256SUMS"], folder))
        if "--recursive" in help_text:
            walked = [os.path.join("d", n) for n in names]
            ours = [qln, "-r", "-f", "sum", "-a", "sha2-256", "d"]
            cases.append(("qln -r -f sum -a sha2-256 d", ours, ["sha256sum", *walked], scratch))
            cases.append(("qln -r -f sum -a sha2-256 d", ours,
                          parallel(scratch, ["sha256sum"], walked, processes, "WALKED"), scratch))

        # Warm the cache: every file read once before the first timed run.
        subprocess.run(["cat", *names], cwd=folder, stdout=subprocess.DEVNULL, check=True)
        print(machine_line(args.cpus, args.qln_cpu, qln) + "\n")
        print(f"{args.files} files of {args.size} bytes; "
              + PAIRS_METHOD.format(spread=args.spread, low=min_pairs, high=max_pairs) + "\n")
        print("| qln | peer | qln s | peer s | speed (peer ÷ qln) | pairs | qln is | qln peak MiB | peer peak MiB |")
        print("|---|---|---:|---:|---:|---:|---|---:|---:|")
        for label, ours, peer, cwd in cases:
            found = measure_pairs(pinned + ours, pinned + peer, min_pairs, max_pairs, spread, ours_env=qln_env, cwd=cwd,
                                  theirs_env=qln_env if peer[0] == qln else None)
            speed, verdict = found.speed()
            q, p = statistics.median(found.ours), statistics.median(found.theirs)
            peer_label = peer_text(peer, qln)
            print(f"| `{label}` | `{peer_label}` | {q:.3f} | {p:.3f} | {speed} | {len(found.ratios)} | {verdict} | "
                  f"{found.our_peak / 1024:.1f} | {found.their_peak / 1024:.1f} |", flush=True)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
