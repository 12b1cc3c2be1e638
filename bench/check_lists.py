"""qln --check on large checksum lists beside sha256sum -c on the same lists; driven by
bench/check_lists.sh."""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from compare import PAIRS_METHOD, ROOT, add_pair_options, measure_pairs, pair_limits, processor_model

CACHE = os.path.join(ROOT, "build", "bench-data", "check-lists")
FOLDERS = 4  # sub-folders the present files are spread over
CHUNK = 10000  # names per sha256sum / cat call, well under the argument-list limit


def missing_list(folder, lines):
    """A sha256sum list of `lines` random digests for names that exist nowhere, 86 bytes a line."""
    path = os.path.join(folder, f"missing-{lines}.sha256")
    if os.path.exists(path):
        return path
    print(f"writing {path}", file=sys.stderr, flush=True)
    os.makedirs(folder, exist_ok=True)
    part = path + ".part"
    with open(part, "w") as f:
        for start in range(0, lines, 50000):
            stop = min(start + 50000, lines)
            digests = os.urandom(32 * (stop - start)).hex()
            f.write("".join(f"{digests[64 * k:64 * k + 64]}  d{i % 10}/file-{i:07d}.bin\n"
                            for k, i in enumerate(range(start, stop))))
    os.replace(part, path)
    return path


def present_files(folder, count):
    """`count` files of 1 KiB random bytes spread over a few sub-folders, with the SHA256SUMS that
    sha256sum writes for them; reused while the count stamp matches."""
    stamp = os.path.join(folder, "COUNT")
    names = [f"s{i * FOLDERS // count}/f{i:06d}.dat" for i in range(count)]
    try:
        with open(stamp) as f:
            if int(f.read()) == count:
                return names
    except (OSError, ValueError):
        pass
    print(f"writing {count} files and their SHA256SUMS in {folder}", file=sys.stderr, flush=True)
    shutil.rmtree(folder, ignore_errors=True)
    for sub in range(FOLDERS):
        os.makedirs(os.path.join(folder, f"s{sub}"), exist_ok=True)
    for name in names:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(os.urandom(1024))
    with open(os.path.join(folder, "SHA256SUMS"), "wb") as f:
        for start in range(0, count, CHUNK):
            subprocess.run(["sha256sum", *names[start:start + CHUNK]], cwd=folder, stdout=f, check=True)
    with open(stamp, "w") as f:
        f.write(str(count))
    return names


def warm(paths, cwd):
    for start in range(0, len(paths), CHUNK):
        subprocess.run(["cat", *paths[start:start + CHUNK]], cwd=cwd, stdout=subprocess.DEVNULL, check=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--lines", type=int, default=1000000,
                        help="lines of the list of missing files (default 1000000)")
    parser.add_argument("--big-lines", type=int, default=None,
                        help="lines of the larger list, one run each for peak memory "
                             "(default twice --lines; 0 leaves the row out)")
    parser.add_argument("--files", type=int, default=100000, help="present files of 1 KiB (default 100000)")
    add_pair_options(parser, min_pairs=3)
    parser.add_argument("--qln", default=os.path.join(ROOT, "build", "release", "qln"))
    parser.add_argument("--keep", action="store_true",
                        help=f"keep the generated data in {os.path.relpath(CACHE, ROOT)} and reuse it "
                             "while the counts match")
    args = parser.parse_args()
    min_pairs, max_pairs, spread = pair_limits(parser, args)
    big_lines = 2 * args.lines if args.big_lines is None else args.big_lines

    qln = os.path.abspath(args.qln)
    if not os.access(qln, os.X_OK):
        sys.exit(f"no qln at {qln}; build it first (cmake --preset release && cmake --build --preset release)")
    missing = [tool for tool in ("sha256sum", "/usr/bin/time") if shutil.which(tool) is None]
    if missing:
        sys.exit("not found: " + ", ".join(missing))

    scratch = None
    if args.keep:
        root = CACHE
        lists = os.path.join(root, "lists")
        # Lists of other lengths are dropped so that the cache holds only what this run uses.
        wanted = {f"missing-{n}.sha256" for n in (args.lines, big_lines) if n > 0}
        if os.path.isdir(lists):
            for name in os.listdir(lists):
                if name not in wanted:
                    os.remove(os.path.join(lists, name))
    else:
        root = scratch = tempfile.mkdtemp(prefix="qln-bench-check-")
        lists = os.path.join(root, "lists")
    files = os.path.join(root, "files")
    try:
        started = time.perf_counter()
        # label, qln command, peer command, folder both run in, runs
        cases = []
        if args.lines > 0:
            path = missing_list(lists, args.lines)
            warm([path], lists)
            cases.append((f"{args.lines:,} missing, `--ignore-missing`",
                          [qln, "--check", "--ignore-missing", os.path.basename(path)],
                          ["sha256sum", "-c", "--ignore-missing", os.path.basename(path)], lists, min_pairs))
        if big_lines > 0:
            path = missing_list(lists, big_lines)
            warm([path], lists)
            cases.append((f"{big_lines:,} missing, `--ignore-missing` (1 run, for memory)",
                          [qln, "--check", "--ignore-missing", os.path.basename(path)],
                          ["sha256sum", "-c", "--ignore-missing", os.path.basename(path)], lists, 1))
        if args.files > 0:
            names = present_files(files, args.files)
            warm(names + ["SHA256SUMS"], files)
            cases.append((f"{args.files:,} present files of 1 KiB", [qln, "--check", "SHA256SUMS"],
                          ["sha256sum", "-c", "SHA256SUMS"], files, min_pairs))
            cases.append((f"{args.files:,} present files of 1 KiB, quiet", [qln, "-q", "--check", "SHA256SUMS"],
                          ["sha256sum", "-c", "--quiet", "SHA256SUMS"], files, min_pairs))
        prepared = time.perf_counter() - started

        print(f"Processor: {processor_model()}; {os.cpu_count()} logical processors")
        print(f"qln: {qln}")
        print(PAIRS_METHOD.format(spread=args.spread, low=min_pairs, high=max_pairs)
              + f"; peak memory is the largest of the runs; data ready in {prepared:.0f} s\n")
        print("| list | qln | peer | qln median s | peer median s | speed (peer ÷ qln) | pairs | qln is | "
              "qln peak MiB | peer peak MiB |")
        print("|---|---|---|---:|---:|---:|---:|---|---:|---:|")
        exits = []
        for label, ours, peer, cwd, runs in cases:
            # The memory row runs once; the others until their spread is known.
            found = measure_pairs(ours, peer, runs, runs if runs == 1 else max_pairs, spread, cwd=cwd, check=False)
            speed, verdict = found.speed()
            q, p = statistics.median(found.ours), statistics.median(found.theirs)
            ours_label = " ".join(["qln"] + ours[1:-1] + ["LIST" if ours[-1] != "SHA256SUMS" else ours[-1]])
            peer_label = " ".join(peer[:-1] + ["LIST" if peer[-1] != "SHA256SUMS" else peer[-1]])
            print(f"| {label} | `{ours_label}` | `{peer_label}` | {q:.3f} | {p:.3f} | {speed} | {len(found.ratios)} | "
                  f"{verdict} | {found.our_peak / 1024:.1f} | {found.their_peak / 1024:.1f} |", flush=True)
            exits.append((label, sorted(found.our_status), sorted(found.their_status)))
        print("\nExit codes (a list whose files are all missing exits 1 in both tools: no file was verified):")
        for label, q_x, p_x in exits:
            print(f"- {label}: qln {', '.join(map(str, q_x))}; sha256sum {', '.join(map(str, p_x))}")
    finally:
        if scratch:
            shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
