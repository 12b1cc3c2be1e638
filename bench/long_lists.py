"""Peak memory and time of qln over long lists of names and large trees; driven by
bench/long_lists.sh."""

import argparse
import os
import shutil
import sys
import tempfile

from compare import ROOT, processor_model, timed


def numbers(text):
    return [int(n) for n in text.split(",") if n]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--names", type=numbers, default=numbers("10,10000,1000000"),
                        help="list lengths, comma separated (default 10,10000,1000000)")
    parser.add_argument("--trees", type=numbers, default=numbers("1000,100000"),
                        help="tree sizes in files, comma separated (default 1000,100000)")
    parser.add_argument("--qln", default=os.path.join(ROOT, "build", "release", "qln"))
    args = parser.parse_args()
    qln = os.path.abspath(args.qln)
    if not os.access(qln, os.X_OK):
        sys.exit(f"no qln at {qln}; build it first (cmake --preset release && cmake --build --preset release)")

    scratch = tempfile.mkdtemp(prefix="qln-bench-lists-")
    try:
        small = os.path.join(scratch, "small")
        os.mkdir(small)
        names = []
        for i in range(1000):
            names.append(os.path.join("small", f"f{i:04d}.dat"))
            with open(os.path.join(scratch, names[-1]), "wb") as f:
                f.write(os.urandom(1024))
        print(f"Processor: {processor_model()}; {os.cpu_count()} logical processors\n")
        print("| run | files | s | peak MiB |")
        print("|---|---:|---:|---:|")
        for count in args.names:
            listing = os.path.join(scratch, f"list{count}")
            with open(listing, "wb") as f:
                for i in range(count):
                    f.write(names[i % len(names)].encode() + b"\0")
            elapsed, peak, _ = timed([qln, "--files0-from", listing, "-f", "sum", "-a", "crc32b"], cwd=scratch)
            print(f"| `qln --files0-from LIST -f sum -a crc32b` | {count} | {elapsed:.2f} | {peak / 1024:.1f} |",
                  flush=True)
            os.remove(listing)
        for count in args.trees:
            tree = os.path.join(scratch, f"tree{count}")
            for i in range(count):
                folder = os.path.join(tree, f"d{i // 1000:03d}")
                if i % 1000 == 0:
                    os.makedirs(folder)
                with open(os.path.join(folder, f"f{i % 1000:03d}"), "wb") as f:
                    f.write(b"%d" % i)
            elapsed, peak, _ = timed([qln, "-r", "-f", "sum", "-a", "crc32b", tree], cwd=scratch)
            print(f"| `qln -r -f sum -a crc32b TREE` | {count} | {elapsed:.2f} | {peak / 1024:.1f} |", flush=True)
            shutil.rmtree(tree)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
