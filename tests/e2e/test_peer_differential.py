"""qln --check against the peer tools' own checks, file by file: seeded random folders of oddly
named files, lists written by the real sha256sum, md5sum, b2sum, cksum, b3sum and rhash, then some
files changed, deleted or replaced by a folder of the same name, and each tool's own check of its
list compared with qln's, verdict by verdict in list order, and in the exit status.

Each tool's own verdicts are first held against the files themselves (read here), so a case
where the tool cannot read back what it wrote fails as the generator's fault, not qln's; the names
a tool cannot carry through its own list are kept out of its lists (see WRITERS).

QLN_DIFF_SEED sets the base seed; each case's seed derives from it and the case number, and every
failure names both, with the command that runs that case alone. QLN_DIFF_CASES sets how many cases
run. Under Wine fewer cases run, with only names Windows can hold; the peer tools still run here
and qln.exe reads the same folder."""
import os
import random
import shutil
import subprocess
from dataclasses import dataclass, field

import pytest

from conftest import RUNNER, host_path, run_qln

BASE_SEED = int(os.environ.get("QLN_DIFF_SEED", "20261214"))
CASES = int(os.environ.get("QLN_DIFF_CASES", "30" if RUNNER == "wine" else "50"))

# Names a case draws from. A case always holds one plain name, so that every list has a line its
# tool checks.
PLAIN = [b"a.bin", b"notes.txt", b"b c.bin", b"-dash", b"caf\xc3\xa9.txt"]
ODD = [
    b"x) = y", b"mid*star", b"; semi", b"#hash", b"a  two",
    b" lead", b"  two lead", b"trail ", b"both  ", b" sub/in lead",          # blanks at the ends
    b"tab\tin", b"end\t",
    b"*star", b"**two", b"* blank",                                          # a leading '*'
    b"back\\slash", b"end\\", b"\\lead", b"two\\\\",                         # backslashes
    b"nl\nx", b"\nlead", b"end\n", b"cr\rx", b"end\r", b"\rlead",            # line breaks
    b"bad\xff", b"caf\xe9", b"\xfe\xff",                                     # not UTF-8
    b"sub/x", b"sub/ y", b"sub/*z", b"deep/er/z.bin", b"sub/caf\xe9",        # folder parts
    b"dot.", b".hidden",
]


def windows_can_hold(name):
    try:
        name.decode("utf-8")
    except UnicodeDecodeError:
        return False
    return all(part and part[-1:] not in b" ." and not any(c < 32 or c in b'<>:"\\|?*' for c in part)
               for part in name.split(b"/"))


POOL = [n for n in PLAIN + ODD if RUNNER != "wine" or windows_can_hold(n)]
PLAIN_POOL = [n for n in PLAIN if RUNNER != "wine" or windows_can_hold(n)]


def rhash_carries(name):
    """rhash reads '\\' in a name given to it as '/', writes line breaks in names as they are, and
    in its check trims blanks (and a '\\r') from both ends of a name and drops a leading '*'."""
    return (b"\\" not in name and b"\n" not in name and name[:1] not in (b" ", b"\t", b"\r", b"*")
            and name[-1:] not in (b" ", b"\t", b"\r"))


def sfv_comment(name):
    """A name that starts an SFV line with ';' or '#' makes that line a comment."""
    return name[:1] in (b";", b"#")


def b3sum_written(name):
    """b3sum writes a name that is not UTF-8 with U+FFFD for the bytes it cannot decode."""
    return name.decode("utf-8", "replace").encode("utf-8")


# ---- what the tools print when they check a list, as one verdict class per listed file ----------

def coreutils_verdicts(out):
    """`NAME: OK`, `NAME: FAILED`, `NAME: FAILED open or read` (names with a line break or a '\\'
    are escaped and the line starts with '\\'); warnings go to standard error."""
    verdicts = []
    for line in out.split(b"\n")[:-1]:
        if line.endswith(b": FAILED open or read"):
            verdicts.append("missing")
        elif line.endswith(b": FAILED"):
            verdicts.append("failed")
        elif line.endswith(b": OK"):
            verdicts.append("ok")
        else:
            verdicts.append(f"? {line!r}")
    return verdicts


def b3sum_verdicts(out):
    """`NAME: OK`, `NAME: FAILED`, `NAME: FAILED (why it could not be read)`; a line it will not
    check (a name holding U+FFFD, an unknown escape) is `b3sum: why` on standard error, read here
    in order with standard output, and fails the check like a file that cannot be read."""
    verdicts = []
    for line in out.split(b"\n")[:-1]:
        if line.startswith(b"b3sum: "):
            verdicts.append("missing")
        elif line.endswith(b": FAILED"):
            verdicts.append("failed")
        elif line.endswith(b": OK"):
            verdicts.append("ok")
        elif b": FAILED (" in line and line.endswith(b")"):
            verdicts.append("missing")
        else:
            verdicts.append(f"? {line!r}")
    return verdicts


RHASH_FRAME = (b"--(", b"-----", b"Errors Occurred", b"Everything OK", b"Nothing to verify")
RHASH_UNREADABLE = (b" No such file or directory", b" Is a directory", b" Permission denied")


def rhash_verdicts(out):
    """A frame of its own around `NAME<padding>OK`, `NAME<padding>ERR` and `NAME<padding>why it
    could not be read`."""
    verdicts = []
    for line in out.split(b"\n")[:-1]:
        line = line.rstrip(b" ")
        if not line or line.startswith(RHASH_FRAME):
            continue
        if line.endswith(b" OK"):
            verdicts.append("ok")
        elif line.endswith(b" ERR"):
            verdicts.append("failed")
        elif line.endswith(RHASH_UNREADABLE):
            verdicts.append("missing")
        else:
            verdicts.append(f"? {line!r}")
    return verdicts


QLN_VERDICTS = {b"OK": "ok", b"MISMATCH": "failed", b"MISSING": "missing", b"ERROR": "missing"}


def qln_verdicts(out):
    """`OK: NAME`, `MISMATCH: NAME`, ...; a name with a line break is escaped and the line starts
    with '\\', as coreutils writes it."""
    verdicts = []
    for line in out.split(b"\n")[:-1]:
        word = line.removeprefix(b"\\").split(b": ", 1)[0]
        verdicts.append(QLN_VERDICTS.get(word, f"? {line!r}") if b": " in line else f"? {line!r}")
    return verdicts


@dataclass
class Writer:
    id: str
    write: list                 # the command that writes the list (names follow after '--')
    check: list                 # the command that checks it (the list's name follows)
    verdicts: object            # its check's output -> verdict classes
    list_names: list            # what the list is called (one is drawn per case)
    carries: object = lambda name: True   # the names it can write and read back
    comment: object = lambda name: False  # names whose line its check passes over
    written: object = lambda name: name   # the name as its list holds it
    crlf: bool = True           # its check also takes the list with CR LF line ends
    merge_stderr: bool = False  # its check's standard error belongs in the verdicts
    probe: list = field(default_factory=list)  # a command that must work for the tool to count


COREUTILS = dict(verdicts=coreutils_verdicts)
RHASH = dict(check=["rhash", "-c"], verdicts=rhash_verdicts, carries=rhash_carries)
WRITERS = [
    Writer("sha256sum", ["sha256sum"], ["sha256sum", "-c"], list_names=["SHA256SUMS", "x.sha256", "LIST"],
           **COREUTILS),
    Writer("sha256sum-tag", ["sha256sum", "--tag"], ["sha256sum", "-c"], list_names=["CHECKSUMS", "LIST"],
           **COREUTILS),
    Writer("md5sum", ["md5sum"], ["md5sum", "-c"], list_names=["MD5SUMS", "x.md5", "LIST"], **COREUTILS),
    Writer("b2sum", ["b2sum"], ["b2sum", "-c"], list_names=["B2SUMS", "LIST"], **COREUTILS),
    Writer("cksum-sha512", ["cksum", "-a", "sha512"], ["cksum", "-c"], list_names=["CHECKSUMS", "LIST"],
           probe=["cksum", "-a", "sha512", "/dev/null"], **COREUTILS),
    # cksum -a blake2b -l 256 writes BLAKE2b-256, which qln does not compute: it names the algorithm
    # instead of giving a verdict (test_peer_lists.py).
    # b3sum keeps a '\r' at the end of a line as part of the name: no CR LF lists.
    Writer("b3sum", ["b3sum"], ["b3sum", "--check"], b3sum_verdicts, ["B3SUMS", "x.b3", "LIST"],
           written=b3sum_written, crlf=False, merge_stderr=True),
    Writer("rhash-bsd-sha256", ["rhash", "--bsd", "--sha256"], list_names=["CHECKSUMS", "LIST"], **RHASH),
    Writer("rhash-bsd-sha3-256", ["rhash", "--bsd", "--sha3-256"], list_names=["CHECKSUMS", "LIST"], **RHASH),
    Writer("rhash-sha1", ["rhash", "--sha1"], list_names=["SHA1SUMS", "LIST"], **RHASH),
    Writer("rhash-sfv", ["rhash", "--sfv"], list_names=["files.sfv", "LIST"], comment=sfv_comment, **RHASH),
    Writer("rhash-default", ["rhash"], list_names=["files.sfv", "LIST"], comment=sfv_comment, **RHASH),
]

_available = {}


def tool_missing(writer):
    """Why the writer cannot run here, or None."""
    key = writer.id
    if key not in _available:
        reason = None
        for cmd in (writer.write, writer.check):
            if not shutil.which(cmd[0]):
                reason = f"{cmd[0]} not installed"
        if reason is None and writer.probe:
            proc = subprocess.run(writer.probe, capture_output=True)
            if proc.returncode != 0:
                reason = f"{' '.join(writer.probe)} does not work here: {proc.stderr.decode(errors='replace')}"
        _available[key] = reason
    return _available[key]


# ---- one case: the files, what happens to them ---------------------------------------------------

DAMAGES = [("kept", 0.55), ("changed", 0.2), ("deleted", 0.15), ("folder", 0.1)]


def draw_case(index):
    seed = random.Random(f"{BASE_SEED}/{index}").randrange(1 << 32)
    rng = random.Random(seed)
    count = rng.randint(3, 8)
    names = [rng.choice(PLAIN_POOL)]
    for name in rng.sample(POOL, len(POOL)):
        if len(names) == count:
            break
        if name not in names:
            names.append(name)
    rng.shuffle(names)
    contents = {n: rng.randbytes(rng.randrange(3001)) for n in names}
    damages = {n: rng.choices([d for d, _ in DAMAGES], [w for _, w in DAMAGES])[0] for n in names}
    changed = {}
    for n in names:
        if damages[n] == "changed":
            new = rng.randbytes(rng.randrange(3001))
            changed[n] = new if new != contents[n] else new + b"!"
    return seed, names, contents, damages, changed


def run_peer(cmd, folder, merge_stderr=False):
    env = {**os.environ, "LC_ALL": "C.UTF-8", "HOME": str(folder.parent), "XDG_CONFIG_HOME": str(folder.parent)}
    return subprocess.run(cmd, cwd=folder, env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT if merge_stderr else subprocess.PIPE, timeout=120)


def truth(folder, name, content):
    """The verdict the files themselves give for a listed name."""
    path = os.path.join(os.fsencode(folder), name)
    if not os.path.isfile(path) or os.path.islink(path):
        return "missing"
    with open(path, "rb") as f:
        return "ok" if f.read() == content else "failed"


def exit_status(verdicts):
    return 2 if "failed" in verdicts else 1 if "missing" in verdicts else 0


@pytest.mark.parametrize("index", range(CASES), ids=[f"case{i:03d}" for i in range(CASES)])
@pytest.mark.parametrize("writer", WRITERS, ids=[w.id for w in WRITERS])
def test_check_agrees_with_the_peer_tool(tmp_path, writer, index):
    if reason := tool_missing(writer):
        pytest.skip(reason)
    seed, names, contents, damages, changed = draw_case(index)
    rng = random.Random(f"{seed}/{writer.id}")
    folder = tmp_path / "d"
    folder.mkdir()
    for name in names:
        path = os.path.join(os.fsencode(folder), name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(contents[name])

    listed = [n for n in names if writer.carries(n)]
    made = run_peer(writer.write + ["--"] + listed, folder)
    assert made.returncode == 0, f"{writer.write} failed on {listed}: {made.stderr!r}"
    listing = made.stdout
    crlf = writer.crlf and rng.random() < 0.3
    if crlf:
        listing = listing.replace(b"\n", b"\r\n")
    list_name = rng.choice(writer.list_names)
    (folder / list_name).write_bytes(listing)

    for name in names:
        path = os.path.join(os.fsencode(folder), name)
        if damages[name] == "changed":
            with open(path, "wb") as f:
                f.write(changed[name])
        elif damages[name] in ("deleted", "folder"):
            os.unlink(path)
            if damages[name] == "folder":
                os.mkdir(path)

    checked = run_peer(writer.check + [list_name], folder, writer.merge_stderr)
    peer = writer.verdicts(checked.stdout)
    r = run_qln("--check", host_path(folder / list_name), cwd=folder)
    ours = qln_verdicts(r.out)

    case = f"seed {BASE_SEED} case {index} (case seed {seed}), {writer.id}, list {list_name!r}"
    about = (f"{case}"
             f"{' with CR LF' if crlf else ''}; replay: QLN_DIFF_SEED={BASE_SEED} /usr/bin/python3 -m pytest "
             f"tests/e2e/test_peer_differential.py -k '{writer.id}-case{index:03d}'\n"
             f"files: {[(n, damages[n]) for n in names]}\nlist: {listing!r}\n"
             f"{' '.join(writer.check)}: status {checked.returncode}, {peer}\n  {checked.stdout!r}\n  {checked.stderr!r}\n"
             f"qln: status {r.status}, {ours}\n  {r.out!r}\n  {r.err!r}")
    if not peer:
        pytest.skip(f"{writer.check[0]} checks nothing in the list, status {checked.returncode} ({case})")

    # The tool's own check must agree with the files, or the case says nothing about qln.
    expected = [truth(folder, writer.written(n), contents[n]) for n in listed if not writer.comment(n)]
    assert (peer, checked.returncode == 0) == (expected, exit_status(expected) == 0), \
        f"the peer tool's own check disagrees with the files (the generator's fault): {expected}\n{about}"

    assert ours == peer, f"verdicts differ\n{about}"
    assert r.status == exit_status(peer), f"exit status\n{about}"
