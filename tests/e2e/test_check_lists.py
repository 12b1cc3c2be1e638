"""qln --check over lists the peer tools write: verdicts, statuses, the summary, lists that cannot
be used, standard input, --ignore-missing, --strict, -q and JSON. Every case runs natively and
against qln.exe under Wine."""
import json
import os
import random
import re

import pytest

from conftest import RUNNER, host_path, run_qln
from oracle import peer_output

FILES = {"a.bin": b"first file\n", "sub/b c.bin": b"second file, in a folder\n", "c.bin": b"third\n" * 1000}
NAMES = list(FILES)


tool = peer_output


def make_files(folder):
    for name, content in FILES.items():
        (folder / name).parent.mkdir(parents=True, exist_ok=True)
        (folder / name).write_bytes(content)


# id, list name, writer (the tool's output for the files, run in their folder)
WRITERS = [
    ("sha256sum", "SHA256SUMS", lambda f: tool(f, "sha256sum", *NAMES)),
    ("sha256sum-tag", "CHECKSUMS", lambda f: tool(f, "sha256sum", "--tag", *NAMES)),
    ("md5sum", "MD5SUMS", lambda f: tool(f, "md5sum", *NAMES)),
    ("b2sum", "B2SUMS", lambda f: tool(f, "b2sum", *NAMES)),
    ("b3sum", "release.b3", lambda f: tool(f, "b3sum", *NAMES)),
    ("rhash-bsd", "checksums.txt", lambda f: tool(f, "rhash", "--bsd", "--sha1", *NAMES)),
    ("rhash-sfv", "disc.sfv", lambda f: tool(f, "rhash", "--sfv", *NAMES)),
    ("sha512sum-utf16-crlf", "SHA512SUMS",
     lambda f: b"\xff\xfe" + tool(f, "sha512sum", *NAMES).replace(b"\n", b"\r\n").decode().encode("utf-16-le")),
    ("sha256sum-windows-made", "SHA256SUMS", lambda f: tool(f, "sha256sum", *NAMES).replace(b"/", b"\\")),
]

# id, what happens to c.bin, extra options, status, verdicts, standard error
DAMAGE = [
    ("intact", None, [], 0, ["OK", "OK", "OK"], b""),
    ("changed", "change", [], 2, ["OK", "OK", "MISMATCH"], b"qln: 1 of 3 files did not match\n"),
    ("missing", "remove", [], 1, ["OK", "OK", "MISSING"], b"qln: 1 of 3 files missing\n"),
    ("missing-ignored", "remove", ["--ignore-missing"], 0, ["OK", "OK"], b""),
    ("changed-quiet", "change", ["-q"], 2, [], b""),
]


@pytest.mark.parametrize("damage", DAMAGE, ids=[d[0] for d in DAMAGE])
@pytest.mark.parametrize("writer", WRITERS, ids=[w[0] for w in WRITERS])
def test_round_trip(tmp_path, writer, damage):
    writer_id, list_name, write = writer
    _, what, options, status, verdicts, err = damage
    data = tmp_path / "data"
    data.mkdir()
    make_files(data)
    (data / list_name).write_bytes(write(data))
    if what == "change":
        (data / "c.bin").write_bytes(b"third\n" * 999 + b"THIRD\n")
    elif what == "remove":
        (data / "c.bin").unlink()
    # Run from elsewhere: names are found beside the list.
    r = run_qln("--check", *options, host_path(data / list_name), cwd=tmp_path, input=b"")
    # Names are shown as the list writes them.
    shown = [n.replace("/", "\\") for n in NAMES] if writer_id.endswith("windows-made") else NAMES
    assert r.text.splitlines() == [f"{v}: {n}" for v, n in zip(verdicts, shown)], r
    assert (r.status, r.err) == (status, err), r


def unreadable_file(folder, name):
    """A file that is there but fails to read, even for root: a link to the reading process's own
    memory, whose first page is never mapped."""
    os.symlink("/proc/self/mem", folder / name)


SHA_EMPTY = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"
MD5_EMPTY = "d41d8cd98f00b204e9800998ecf8427e"


def binary_list():
    rng = random.Random(7)
    return bytes(rng.randrange(256) for _ in range(4096))


# id, set-up of the folder (returns the list bytes), options, list argument, stdin, status,
# standard output lines, standard error (bytes or regular expression)
SITUATIONS = [
    ("folder-in-list", lambda f: (f / "dir").mkdir() or f"{SHA_EMPTY}  dir\n{SHA_EMPTY}  empty\n".encode(),
     [], "LIST", None, 1, [re.compile(r"ERROR: dir: \S.*"), "OK: empty (sha2-256)"], b"qln: 1 of 2 files unreadable\n"),
    ("unreadable-file", lambda f: unreadable_file(f, "mem") or f"{SHA_EMPTY}  mem\n{SHA_EMPTY}  gone\n".encode(),
     [], "LIST", None, 1, [re.compile(r"ERROR: mem: \S.*"), "MISSING: gone"],
     b"qln: 1 of 2 files missing, 1 unreadable\n"),
    ("empty-list", lambda f: b"", [], "LIST", None, 1, [],
     b"qln: LIST: no properly formatted checksum lines found\n"),
    ("comments-only", lambda f: b"# nothing here\n; nor here\n\n", [], "LIST", None, 1, [],
     b"qln: LIST: no properly formatted checksum lines found\n"),
    ("binary-list", lambda f: binary_list(), [], "LIST", None, 1, [],
     re.compile(rb"qln: LIST: \d+ lines are improperly formatted\nqln: LIST: no properly formatted checksum lines found\n")),
    ("utf16-odd-byte", lambda f: b"\xff\xfeA", [], "LIST", None, 1, [],
     b"qln: LIST: 1 line is improperly formatted\nqln: LIST: no properly formatted checksum lines found\n"),
    ("utf16-names-beyond-ascii",
     lambda f: (f / "caf\u00e9 \u00fc\u4e2d.bin").write_bytes(b"") or
     b"\xff\xfe" + f"{SHA_EMPTY}  caf\u00e9 \u00fc\u4e2d.bin\r\n".encode("utf-16-le"),
     [], "LIST", None, 0, ["OK: caf\u00e9 \u00fc\u4e2d.bin (sha2-256)"], b""),
    ("utf8-signature-crlf", lambda f: b"\xef\xbb\xbf" + f"{SHA_EMPTY} *empty\r\n".encode(), [], "LIST", None, 0,
     ["OK: empty (sha2-256)"], b""),
    ("absolute-name", lambda f: f"{SHA_EMPTY}  {host_path(f / 'sub' / 'e')}\n".encode(), [], "sub/LIST", None, 0,
     [re.compile(r"OK: .*e \(sha2-256\)")], b""),
    ("no-such-list", lambda f: None, [], "nolist", None, 1, [], re.compile(rb"qln: nolist: \S[^\n]*\n")),
    ("bad-line-warns", lambda f: f"{SHA_EMPTY}  empty\nnot a line\n".encode(), [], "LIST", None, 0, ["OK: empty (sha2-256)"],
     b"qln: LIST: 1 line is improperly formatted\n"),
    ("bad-line-strict", lambda f: f"{SHA_EMPTY}  empty\nnot a line\n{SHA_EMPTY}\n".encode(), ["--strict"], "LIST",
     None, 1, ["OK: empty (sha2-256)"], b"qln: LIST: 2 lines are improperly formatted\n"),
    ("length-fits-no-algorithm", lambda f: f"{MD5_EMPTY}  empty\n".encode(), [], "x.sha256", None, 1, [],
     b"qln: x.sha256: 1 line is improperly formatted\nqln: x.sha256: no properly formatted checksum lines found\n"),
    # Digits alone are hexadecimal: of the wrong length for their tag, as sha384sum -c says, the line
    # is improperly formatted, though 64 digits are Base64 of a SHA-384 and 32 of a Tiger digest.
    ("hex-of-the-wrong-length-for-its-tag",
     lambda f: f"SHA384 (empty) = {SHA_EMPTY}\nTIGER (empty) = {MD5_EMPTY}\nSHA2-384(empty)= {SHA_EMPTY}\n".encode(),
     [], "checksums.txt", None, 1, [],
     b"qln: checksums.txt: 3 lines are improperly formatted\n"
     b"qln: checksums.txt: no properly formatted checksum lines found\n"),
    ("all-missing-ignored", lambda f: f"{SHA_EMPTY}  gone\n".encode(), ["--ignore-missing"], "LIST", None, 1, [],
     b"qln: LIST: no file was verified\n"),
    ("standard-input", lambda f: None, [], "-", f"{SHA_EMPTY}  empty\n{MD5_EMPTY}  sub/e\n".encode(), 0,
     ["OK: empty (sha2-256)", "OK: sub/e (md5)"], b""),
    ("standard-input-empty", lambda f: None, [], "-", b"", 1, [],
     b"qln: -: no properly formatted checksum lines found\n"),
    ("standard-input-listed-in-itself", lambda f: None, [], "-", f"{SHA_EMPTY}  -\n".encode(), 1,
     ["ERROR: -: standard input was read already"], b"qln: 1 of 1 file unreadable\n"),
    ("quiet-missing", lambda f: f"{SHA_EMPTY}  gone\n".encode(), ["-q"], "LIST", None, 1, [], b""),
    ("quiet-bad-list", lambda f: b"junk\n", ["-q"], "LIST", None, 1, [],
     b"qln: LIST: no properly formatted checksum lines found\n"),
]


def matches(expected, actual):
    if isinstance(expected, re.Pattern):
        return expected.fullmatch(actual) is not None
    return expected == actual


@pytest.mark.parametrize("case", SITUATIONS, ids=[c[0] for c in SITUATIONS])
def test_situations(tmp_path, case):
    _, setup, options, list_arg, stdin, status, out, err = case
    (tmp_path / "empty").write_bytes(b"")
    (tmp_path / "sub").mkdir()
    (tmp_path / "sub" / "e").write_bytes(b"")
    content = setup(tmp_path)
    if content is not None:
        (tmp_path / list_arg).write_bytes(content)
    r = run_qln("-C", *options, list_arg, cwd=tmp_path, input=stdin or b"")
    lines = r.text.splitlines()
    assert len(lines) == len(out) and all(matches(e, a) for e, a in zip(out, lines)), r
    assert r.status == status and matches(err, r.err), r


def test_standard_input_as_a_second_list(tmp_path):
    """Standard input is read once: a second "-" is refused in the words the hashing run uses."""
    (tmp_path / "empty").write_bytes(b"")
    r = run_qln("-C", "-", "-", cwd=tmp_path, input=f"{SHA_EMPTY}  empty\n".encode())
    assert (r.status, r.text, r.err) == (1, "OK: empty (sha2-256)\n", b"-: standard input was read already\n"), r
    assert run_qln("-a", "md5", "-", "-", input=b"").err == r.err


def test_several_lists_and_the_algorithm_named(tmp_path):
    """Lists are checked in order and summed up once; a line nothing else decides takes the one
    algorithm named with -a, so b3sum's lines in a list of any name check against BLAKE3."""
    make_files(tmp_path)
    (tmp_path / "hashes").write_bytes(tool(tmp_path, "b3sum", "a.bin", "c.bin"))
    (tmp_path / "sub" / "MD5SUMS").write_bytes(tool(tmp_path / "sub", "md5sum", "b c.bin") +
                                               f"{MD5_EMPTY}  none\n".encode())
    r = run_qln("-C", "-a", "blake3", "hashes", "sub/MD5SUMS", cwd=tmp_path)
    assert r.text.splitlines() == ["OK: a.bin", "OK: c.bin", "OK: b c.bin", "MISSING: none"], r
    assert (r.status, r.err) == (1, b"qln: 1 of 4 files missing\n"), r
    # Without -a only the length speaks: the algorithms of 64 digits are tried, and the one that
    # matched is named.
    r = run_qln("-C", "hashes", cwd=tmp_path)
    assert r.text.splitlines() == ["OK: a.bin (blake3)", "OK: c.bin (blake3)"], r
    assert (r.status, r.err) == (0, b""), r


def test_bagit_manifests_name_their_algorithm(tmp_path):
    """A BagIt bag's manifests say their algorithm in their names, as a SHA256SUMS does: nothing is
    guessed, and a line of another length is improperly formatted, not tried as another algorithm."""
    bag = tmp_path / "bag"
    make_files(bag / "data")
    payload = [f"data/{n}" for n in NAMES]
    (bag / "bagit.txt").write_bytes(b"BagIt-Version: 1.0\nTag-File-Character-Encoding: UTF-8\n")
    (bag / "manifest-sha256.txt").write_bytes(tool(bag, "sha256sum", *payload))
    (bag / "manifest-sha512.txt").write_bytes(tool(bag, "sha512sum", *payload) + tool(bag, "sha256sum", payload[0]))
    (bag / "tagmanifest-md5.txt").write_bytes(tool(bag, "md5sum", "bagit.txt", "manifest-sha256.txt"))
    r = run_qln("--check", host_path(bag / "manifest-sha256.txt"), host_path(bag / "tagmanifest-md5.txt"),
                cwd=tmp_path)
    assert r.text.splitlines() == [f"OK: {n}" for n in payload] + ["OK: bagit.txt", "OK: manifest-sha256.txt"], r
    assert (r.status, r.err) == (0, b""), r
    r = run_qln("--check", "manifest-sha512.txt", cwd=bag)
    assert r.text.splitlines() == [f"OK: {n}" for n in payload], r
    assert (r.status, r.err) == (0, b"qln: manifest-sha512.txt: 1 line is improperly formatted\n"), r


def test_json(tmp_path):
    make_files(tmp_path)
    listing = tool(tmp_path, "sha256sum", *NAMES)
    sums = [line.split(b" ", 1)[0].decode() for line in listing.splitlines()]
    (tmp_path / "SHA256SUMS").write_bytes(listing + f"{SHA_EMPTY}  gone\n".encode())
    (tmp_path / "c.bin").write_bytes(b"changed")
    changed = tool(tmp_path, "sha256sum", "c.bin").split(b" ", 1)[0].decode()
    r = run_qln("--check", "-f", "json", "SHA256SUMS", cwd=tmp_path)
    assert r.status == 2, r
    assert json.loads(r.out) == [
        {"file": "a.bin", "algorithm": "sha2-256", "expected": sums[0], "actual": sums[0], "verdict": "OK"},
        {"file": "sub/b c.bin", "algorithm": "sha2-256", "expected": sums[1], "actual": sums[1], "verdict": "OK"},
        {"file": "c.bin", "algorithm": "sha2-256", "expected": sums[2], "actual": changed, "verdict": "MISMATCH"},
        {"file": "gone", "algorithm": "sha2-256", "expected": SHA_EMPTY, "actual": None, "verdict": "MISSING"},
    ]
    assert r.err == b"qln: 1 of 4 files did not match, 1 missing\n", r
    r = run_qln("--check", "-f", "json", "nolist", cwd=tmp_path)
    assert r.status == 1 and json.loads(r.out) == [], r


@pytest.mark.skipif(RUNNER == "wine", reason="Windows names cannot hold a backslash or a line break")
def test_escaped_names(tmp_path):
    for name in ("back\\slash", "line\nfeed"):
        (tmp_path / name).write_bytes(name.encode())
    (tmp_path / "SHA256SUMS").write_bytes(tool(tmp_path, "sha256sum", "back\\slash", "line\nfeed"))
    r = run_qln("-C", "SHA256SUMS", cwd=tmp_path)
    # As sha256sum -c writes them: a name with a line break escaped, on a line that starts with "\\".
    assert (r.status, r.text, r.err) == (0, "OK: back\\slash\n\\OK: line\\nfeed\n", b""), r


def test_options_that_do_not_go_with_check(tmp_path):
    for extra in (["--verify"], ["-c", SHA_EMPTY], ["--hmac", "k"], ["-f", "csv"], ["-f", "sum"]):
        r = run_qln("-C", *extra, "LIST", cwd=tmp_path)
        assert r.status == 1 and r.out == b"" and b"--check" in r.err, (extra, r)
    for option in ("--ignore-missing", "--strict"):
        (tmp_path / "f").write_bytes(b"")
        r = run_qln(option, "f", cwd=tmp_path)
        assert (r.status, r.out, r.err) == (1, b"", b"--ignore-missing and --strict go with --check\n"), r


# qln -f sum as it is run, the status --check gives its list, and what --check says on standard
# error. Every line of every list checks, whatever the algorithms, the hash's form or the folders.
OWN_LISTS = [
    ("default-six", ["-f", "sum"], 0, b""),
    ("two-algorithms", ["-f", "sum", "-a", "md5,sha256"], 0, b""),
    ("every-algorithm", ["-f", "sum", "-a", "all"], 0, b""),
    ("base64", ["-f", "sum", "-b", "-a", "md5,sha2-256,xxh3,crc32c"], 0, b""),
    ("upper-case", ["-f", "sum", "-u", "-a", "sha1,blake3"], 0, b""),
    ("one-algorithm", ["-f", "sum", "-a", "sha256"], 0, b""),
    ("a-walk", ["-f", "sum", "-r", "-a", "sha1,md5"], 0, b""),
    # Only a key checks an HMAC, and --check takes none: those lines are said, not guessed at.
    ("with-hmac", ["-f", "sum", "--hmac", "key", "-a", "md5"], 0,
     b"qln: SUMS: 3 lines use HMAC-MD5, which qln does not compute\n"),
]


@pytest.mark.parametrize("case", OWN_LISTS, ids=[c[0] for c in OWN_LISTS])
def test_qln_reads_back_what_it_writes(tmp_path, case):
    _, options, status, err = case
    make_files(tmp_path)
    names = ["sub"] if "-r" in options else NAMES
    r = run_qln(*options, *names, cwd=tmp_path)
    assert r.status == 0, r
    (tmp_path / "SUMS").write_bytes(r.out)
    check = run_qln("--check", "SUMS", cwd=tmp_path)
    verdicts = check.text.splitlines()
    assert verdicts and all(v.startswith("OK: ") for v in verdicts), check
    assert len(verdicts) == len(r.text.splitlines()) - err.count(b"\n") * 3, check
    assert (check.status, check.err) == (status, err), check


def test_names_keep_their_folders(tmp_path):
    """a/x and b/x are two files: the sum form writes each name as given, as sha256sum does, and
    sha256sum -c reads the list back; CSV keeps the folder part as text and JSON do."""
    for folder, content in (("a", b"one\n"), ("b", b"two\n")):
        (tmp_path / folder).mkdir()
        (tmp_path / folder / "x").write_bytes(content)
    names = ["a/x", "b/x"]
    r = run_qln("-f", "sum", "-a", "sha256", *names, cwd=tmp_path)
    assert r.status == 0 and r.out == tool(tmp_path, "sha256sum", "-b", *names), r
    (tmp_path / "SHA256SUMS").write_bytes(r.out)
    if RUNNER == "native":
        tool(tmp_path, "sha256sum", "-c", "SHA256SUMS")
    check = run_qln("--check", "SHA256SUMS", cwd=tmp_path)
    assert (check.status, check.text) == (0, "".join(f"OK: {n}\n" for n in names)), check
    r = run_qln("-f", "csv", "-a", "md5", *names, cwd=tmp_path)
    rows = r.text.splitlines()[1:]
    assert [row.split(",")[0] for row in rows] == names, r
