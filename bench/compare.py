"""Side-by-side throughput of qln and its usual peers; driven by bench/compare.sh."""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

DEFAULT_SIX = "crc32b,md5,sha1,sha2-256,sha2-512,sha3-256"
# Stands for the qln under test in a peer command.
QLN = "<qln>"

# Rows whose qln runs on one processor (taskset), to compare a kernel with a peer's own one thread.
ONE_PROCESSOR = {"blake3 (one processor)"}

# label, qln algorithm list, peer command (the file name is appended)
CASES = [
    ("sha1", "sha1", ["openssl", "dgst", "-sha1"]),
    ("sha2-256", "sha2-256", ["openssl", "dgst", "-sha256"]),
    ("sha2-512", "sha2-512", ["openssl", "dgst", "-sha512"]),
    ("md5", "md5", ["openssl", "dgst", "-md5"]),
    ("sha3-256", "sha3-256", ["openssl", "dgst", "-sha3-256"]),
    ("sm3", "sm3", ["openssl", "dgst", "-sm3"]),
    ("blake2b-512", "blake2b-512", ["b2sum"]),
    ("blake3 (one processor)", "blake3", ["b3sum", "--num-threads", "1"]),
    ("blake3 (all processors)", "blake3", ["b3sum"]),
    ("xxh32", "xxh32", ["xxhsum", "-H0"]),
    ("xxh64", "xxh64", ["xxhsum", "-H1"]),
    ("xxh3-64", "xxh3-64", ["xxhsum", "-H3"]),
    ("xxh3-128", "xxh3-128", ["xxhsum", "-H2"]),
    ("crc32b", "crc32b", ["rhash", "--crc32"]),
    ("crc32c", "crc32c", ["rhash", "--crc32c"]),
    ("ed2k", "ed2k", ["rhash", "--ed2k"]),
    ("tiger-192-3", "tiger-192-3", ["rhash", "--tiger"]),
    ("whirlpool", "whirlpool", ["rhash", "--whirlpool"]),
    ("ripemd-160", "ripemd-160", ["rhash", "--ripemd160"]),
    ("gost", "gost", ["rhash", "--gost94"]),
    ("snefru-256", "snefru-256", ["rhash", "--snefru256"]),
    ("streebog-512", "streebog-512", ["rhash", "--gost12-512"]),
    ("default six", DEFAULT_SIX,
     ["rhash", "--crc32", "--md5", "--sha1", "--sha256", "--sha512", "--sha3-256"]),
    ("all (76 vs 31)", "all", ["rhash", "-a"]),
    # qln itself as the peer: all algorithms at once beside the slowest of them alone.
    ("all vs its slowest alone", "all", [QLN, "-a", "snefru-256", "-f", "sum"]),
]

# qln.exe under Wine beside the native build, on the default six; Wine's start-up counts.
WINE_LABEL = "default six, qln.exe under Wine"


def make_file(path, mib):
    # Pseudo-random bytes (not all zeros, so no path can shortcut on them), written in 1 MiB pieces.
    block = os.urandom(1 << 20)
    with open(path, "wb") as f:
        for i in range(mib):
            f.write(block[i % 251:] + block[:i % 251])


def warm(path):
    with open(path, "rb") as f:
        while f.read(8 << 20):
            pass


def cpuinfo():
    """The first processor's fields in /proc/cpuinfo ("model name", "cpu family", "flags", ...)."""
    fields = {}
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if not line.strip():
                    break
                key, _, value = line.partition(":")
                fields[key.strip()] = value.strip()
    except OSError:
        pass
    return fields


def processor_model():
    """The processor's model name from /proc/cpuinfo, else from lscpu, else "unknown"."""
    name = cpuinfo().get("model name")
    if name:
        return name
    try:
        out = subprocess.run(["lscpu"], capture_output=True, text=True).stdout
    except OSError:
        out = ""
    for line in out.splitlines():
        if line.startswith("Model name:"):
            return line.split(":", 1)[1].strip()
    return "unknown"


# qln's names of the instruction sets its paths use (core/cpu_features.cpp), with the flags of
# /proc/cpuinfo each needs.
QLN_FEATURES = [
    ("sse2", ["sse2"]), ("ssse3", ["ssse3"]), ("sse4.1", ["sse4_1"]), ("sse4.2", ["sse4_2"]),
    ("pclmul", ["pclmulqdq"]), ("sha", ["sha_ni"]), ("avx", ["avx"]), ("avx2", ["avx2"]), ("bmi2", ["bmi2"]),
    ("avx512", ["avx512f", "avx512vl", "avx512bw", "avx512dq"]),
]


def qln_paths(qln_cpu):
    """The instruction sets qln chooses on this processor: those the processor has, within QLN_CPU
    (`qln_cpu`, or None when it is not set) as qln's probe narrows them."""
    flags = set(cpuinfo().get("flags", "").split())
    found = [name for name, needs in QLN_FEATURES if all(f in flags for f in needs)]
    if qln_cpu is not None:
        allowed = set(qln_cpu.split(","))
        found = found if "all" in allowed else [name for name in found if name in allowed]
    return ",".join(found) or "none (portable code)"


def qln_kernels(qln, qln_cpu):
    """The kernel each family runs, as `qln --version` names it after its first line ("SHA-512
    avx512, XXH3 avx2, ..."), under QLN_CPU when given; None when this qln does not say."""
    env = dict(os.environ, **({"QLN_CPU": qln_cpu} if qln_cpu is not None else {}))
    try:
        out = subprocess.run([qln, "--version"], capture_output=True, text=True, env=env).stdout
    except OSError:
        return None
    kernels = [line.replace(" kernel: ", " ") for line in out.splitlines()[1:] if " kernel: " in line]
    return ", ".join(kernels) or None


def machine_line(cpus=None, qln_cpu=None, qln=None):
    """What the figures below come from: the processor model with its family and model numbers, the
    instruction sets qln may use and the kernel it chose for each family, the processors the rows
    run on, and the date."""
    info = cpuinfo()
    count = cpus if cpus else os.cpu_count()
    pinned = f" (rows pinned to {cpus} of {os.cpu_count()} with taskset)" if cpus else ""
    narrowed = f" (QLN_CPU={qln_cpu})" if qln_cpu is not None else ""
    kernels = qln_kernels(qln, qln_cpu) if qln else None
    chosen = f"; qln's kernels: {kernels}" if kernels else ""
    return (f"Processor: {processor_model()}, family {info.get('cpu family', '?')} model {info.get('model', '?')}; "
            f"qln's instruction sets: {qln_paths(qln_cpu)}{narrowed}{chosen}; {count} logical processors{pinned}; "
            f"{time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}")


def add_machine_options(parser):
    """--cpus and --qln-cpu: the processors every row runs on and the path qln takes."""
    parser.add_argument("--cpus", type=int, metavar="N",
                        help="run every command on the first N logical processors only (taskset)")
    parser.add_argument("--qln-cpu", metavar="FEATURES",
                        help="QLN_CPU for qln's runs: the instruction sets it may use, e.g. "
                             "sse2,ssse3,sse4.1,sse4.2,pclmul,sha,avx,avx2,bmi2 (no AVX-512)")


def machine_setup(parser, args):
    """The command prefix that pins a command to --cpus processors, and qln's environment."""
    prefix = []
    if args.cpus is not None:
        if not 1 <= args.cpus <= os.cpu_count():
            parser.error(f"--cpus must be between 1 and {os.cpu_count()}")
        if shutil.which("taskset") is None:
            parser.error("--cpus needs taskset (util-linux)")
        prefix = ["taskset", "-c", f"0-{args.cpus - 1}"]
    env = None
    if args.qln_cpu is not None:
        env = dict(os.environ, QLN_CPU=args.qln_cpu)
    return prefix, env


def timed(cmd, cwd=None, env=None, check=True):
    """Wall time in seconds, peak resident set in KiB and exit status of one run. With `check` a
    non-zero exit raises; without, it is returned (a list of missing files exits 1 by design)."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as report:
        start = time.perf_counter()
        done = subprocess.run(["/usr/bin/time", "-v", "-o", report.name] + cmd, cwd=cwd, env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=check)
        elapsed = time.perf_counter() - start
        match = re.search(r"Maximum resident set size \(kbytes\): (\d+)", report.read())
    return elapsed, int(match.group(1)) if match else 0, done.returncode


def quartiles(values):
    """First quartile, median and third quartile (linear between the sorted values)."""
    if len(values) == 1:
        return values[0], values[0], values[0]
    q1, median, q3 = statistics.quantiles(values, n=4, method="inclusive")
    return q1, median, q3


class Pairs:
    """What measure_pairs found: the ratios (their time ÷ ours), both sides' times, peak resident sets
    in KiB and exit statuses."""

    def __init__(self):
        self.ratios, self.ours, self.theirs = [], [], []
        self.our_peak = self.their_peak = 0
        self.our_status, self.their_status = set(), set()

    def speed(self):
        """The median ratio with its quartiles as the tables show it, and whether qln is "level"
        (the quartiles span 1.0), "ahead" or "behind"."""
        low, ratio, high = quartiles(self.ratios)
        verdict = "level" if low <= 1.0 <= high else "ahead" if low > 1.0 else "behind"
        return f"{ratio:.2f} ({low:.2f}–{high:.2f})", verdict


def measure_pairs(ours, theirs, min_pairs, max_pairs, spread, ours_env=None, cwd=None, check=True, theirs_env=None):
    """Times `ours` and `theirs` in alternating pairs, the one that goes first swapped every pair, so
    that a slow spell of the machine falls on both sides alike. Each pair gives one ratio, their time
    divided by ours. Pairs go on until the ratios' interquartile range is at most `spread` times their
    median, once `min_pairs` are in, or until `max_pairs`."""
    found = Pairs()
    while len(found.ratios) < max_pairs:
        if len(found.ratios) % 2 == 0:
            t_ours, m_ours, x_ours = timed(ours, cwd, ours_env, check)
            t_theirs, m_theirs, x_theirs = timed(theirs, cwd, theirs_env, check)
        else:
            t_theirs, m_theirs, x_theirs = timed(theirs, cwd, theirs_env, check)
            t_ours, m_ours, x_ours = timed(ours, cwd, ours_env, check)
        found.ours.append(t_ours)
        found.theirs.append(t_theirs)
        found.our_peak, found.their_peak = max(found.our_peak, m_ours), max(found.their_peak, m_theirs)
        found.our_status.add(x_ours)
        found.their_status.add(x_theirs)
        found.ratios.append(t_theirs / t_ours)
        if len(found.ratios) >= min_pairs:
            q1, median, q3 = quartiles(found.ratios)
            if q3 - q1 <= spread * median:
                break
    return found


def add_pair_options(parser, min_pairs=5):
    """The options that set how many pairs a row runs, as measure_pairs takes them."""
    parser.add_argument("--min-pairs", "--runs", dest="min_pairs", type=int, default=min_pairs, metavar="N",
                        help=f"pairs run before the spread is looked at (default {min_pairs}; --runs is the "
                             "older name)")
    parser.add_argument("--max-pairs", type=int, default=21, metavar="N",
                        help="pairs after which a row stops whatever its spread (default 21)")
    parser.add_argument("--spread", type=float, default=5.0, metavar="PERCENT",
                        help="interquartile range of the ratios, in percent of their median, "
                             "narrow enough to stop (default 5)")


def pair_limits(parser, args):
    """min_pairs, max_pairs and the spread as a fraction, from add_pair_options' options."""
    if args.min_pairs < 1:
        parser.error("--min-pairs must be at least 1")
    return args.min_pairs, max(args.max_pairs, args.min_pairs), args.spread / 100


PAIRS_METHOD = ("pairs of runs, alternating which goes first, until the interquartile range of the ratios "
                "is at most {spread:g}% of their median (at least {low}, at most {high} pairs); times are "
                "medians; speed is the median of peer time ÷ qln time over the pairs, with its quartiles; "
                "\"level\" when they span 1.0")


def make_small_files(folder, count, size, lists=("sha256sum",)):
    """`count` files of `size` random bytes named f00000.dat…, with the list each tool in `lists`
    writes for them (SHA256SUMS for sha256sum, B3SUMS for b3sum). Returns the names."""
    names = [f"f{i:05d}.dat" for i in range(count)]
    for name in names:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(os.urandom(size))
    for tool in lists:
        list_name = {"sha256sum": "SHA256SUMS", "b3sum": "B3SUMS"}[tool]
        with open(os.path.join(folder, list_name), "wb") as f:
            subprocess.run([tool, *names], cwd=folder, stdout=f, check=True)
    return names


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--size", type=int, default=1024, help="MiB of the generated file (default 1024)")
    parser.add_argument("--file", help="use this file instead of generating one")
    add_pair_options(parser)
    parser.add_argument("--qln", default=os.path.join(ROOT, "build", "release", "qln"))
    parser.add_argument("--only", help="comma-separated labels of the cases to run")
    add_machine_options(parser)
    args = parser.parse_args()
    min_pairs, max_pairs, spread = pair_limits(parser, args)
    pinned, qln_env = machine_setup(parser, args)

    if not os.access(args.qln, os.X_OK):
        sys.exit(f"no qln at {args.qln}; build it first (cmake --preset release && cmake --build --preset release)")
    missing = sorted({c[2][0] for c in CASES if c[2][0] != QLN and shutil.which(c[2][0]) is None})
    if missing:
        print(f"missing peers (their rows are skipped): {', '.join(missing)}", file=sys.stderr)

    scratch = None
    path = args.file
    if path is None:
        scratch = tempfile.mkdtemp(prefix="qln-bench-")
        path = os.path.join(scratch, "data.bin")
        make_file(path, args.size)
    size = os.path.getsize(path)
    warm(path)

    def chosen(label):  # a label may hold a comma itself: the whole of --only may be one label
        return args.only is None or args.only == label or (
            args.only not in labels and label in args.only.split(","))

    labels = [c[0] for c in CASES] + [WINE_LABEL]

    cases = [(label, algos, [args.qln if a == QLN else a for a in peer], ["-a", algos]) for label, algos, peer in CASES
             if chosen(label) and (peer[0] == QLN or shutil.which(peer[0]))]
    wine_env = None
    qln_exe = os.path.join(ROOT, "build", "windows", "qln.exe")
    if chosen(WINE_LABEL) and shutil.which("wine") and os.path.exists(qln_exe):
        wine_env = dict(os.environ, WINEPREFIX=os.path.join(ROOT, "build", "wineprefix"), WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=")
        # qln.exe takes the file as a Windows path through Wine's Z: drive.
        cases.append((WINE_LABEL, DEFAULT_SIX, None, ["-a", DEFAULT_SIX]))

    print(machine_line(args.cpus, args.qln_cpu, args.qln) + "\n")
    print(f"file: {size / 2**20:.0f} MiB, cached; "
          + PAIRS_METHOD.format(spread=args.spread, low=min_pairs, high=max_pairs) + "; MB = 10^6 bytes\n")
    print("| Algorithm | Peer | qln s | peer s | qln MB/s | speed (peer ÷ qln) | pairs | qln is | "
          "qln peak MiB | peer peak MiB |")
    print("|---|---|---:|---:|---:|---:|---:|---|---:|---:|")
    try:
        for label, algos, peer, options in cases:
            theirs_env = None
            if peer is None:
                # The Wine row: qln.exe is "ours", the native qln the peer.
                ours = ["wine", qln_exe] + options + ["-f", "sum", "Z:" + path.replace("/", "\\")]
                theirs = [args.qln] + options + ["-f", "sum", path]
                shown = "native `qln`"
                theirs_env = qln_env
            else:
                ours = [args.qln] + options + ["-f", "sum", path]
                if label in ONE_PROCESSOR and shutil.which("taskset"):
                    ours = ["taskset", "-c", "0"] + ours
                theirs = peer + [path]
                shown = f"`{' '.join(['qln' if a == args.qln else a for a in peer])}`"
                if peer[0] == args.qln:
                    theirs_env = qln_env
            ours, theirs = pinned + ours, pinned + theirs
            if peer is None:
                # A wineserver kept running through the row (30 s past its last client), as beside any long-lived Windows program
                # (the file manager holding the plug-in); each qln.exe still starts up in full. Then
                # one untimed run, which creates the prefix on first use.
                subprocess.run(["wineserver", "-p30"], env=wine_env, check=False)
                subprocess.run(ours, env=wine_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            ours_env = dict(wine_env, **({"QLN_CPU": args.qln_cpu} if args.qln_cpu else {})) if peer is None \
                else qln_env
            found = measure_pairs(ours, theirs, min_pairs, max_pairs, spread, ours_env, theirs_env=theirs_env)
            if peer is None:
                subprocess.run(["wineserver", "-k"], env=wine_env, check=False)
            speed, verdict = found.speed()
            q, p = statistics.median(found.ours), statistics.median(found.theirs)
            print(f"| {label} | {shown} | {q:.3f} | {p:.3f} | {size / 1e6 / q:.0f} | {speed} | "
                  f"{len(found.ratios)} | {verdict} | {found.our_peak / 1024:.1f} | {found.their_peak / 1024:.1f} |",
                  flush=True)
    finally:
        if scratch:
            shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
