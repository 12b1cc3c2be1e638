"""Lists as the peer tools write them, read as those tools read them: every line form (rhash's own
format and tags, cksum, b3sum, b2sum, xxhsum, openssl dgst, UTF-16 big-endian, Base64), the
algorithm a list's name or only a hash's length gives, names exactly as coreutils reads them, and
where a listed name is looked for. --check and --verify give the same verdicts for the same line.
Every case runs natively and against qln.exe under Wine, except names Windows cannot hold."""
import base64
import json
import hashlib
import re
import shutil
import subprocess

import pytest

from conftest import BIN, RUNNER, SANITIZER_REPORT, host_path, run_qln
from oracle import peer_output

FILES = {"a.bin": b"first file\n", "sub/b c.bin": b"second file, in a folder\n", "c.bin": b"third\n" * 1000}
NAMES = list(FILES)


tool = peer_output


def by_hand(line):
    """A list written line by line from each file's content: line(name, content) -> text."""
    return lambda f: "".join(line(n, (f / n).read_bytes()) for n in NAMES).encode()


def xxh3_plain(listing):
    """xxhsum -H3's lines in the plain form of xxhsum 0.8.3, "XXH3_hash  name", whichever form the
    installed xxhsum wrote (0.8.1 writes "XXH3 (name) = hash")."""
    out = []
    for line in listing.decode().splitlines():
        if line.startswith("XXH3 ("):
            name, digest = line[len("XXH3 ("):].rsplit(") = ", 1)
            line = f"XXH3_{digest}  {name}"
        out.append(line + "\n")
    return "".join(out).encode()


def utf16_be(data):
    return b"\xfe\xff" + data.decode().encode("utf-16-be")


# id, list name, writer, the algorithm an OK line names (for a line only its length decides)
WRITERS = [
    ("rhash-default", "r.txt", lambda f: tool(f, "rhash", *NAMES), "crc32b"),
    ("rhash-bsd-tags", "checksums.txt",
     lambda f: tool(f, "rhash", "--bsd", "--ripemd160", "--tiger", "--gost94", "--gost12-256", "--gost12-512",
                    *NAMES), None),
    ("rhash-sha3-plain", "SHA3-256SUMS", lambda f: tool(f, "rhash", "--sha3-256", *NAMES), None),
    ("cksum-blake2b-tag", "CHECKSUMS", lambda f: tool(f, "cksum", "-a", "blake2b", "--tag", *NAMES), None),
    ("b3sum-any-name", "hashes.txt", lambda f: tool(f, "b3sum", *NAMES), "blake3"),
    ("b3sum-blake3-ext", "release.blake3", lambda f: tool(f, "b3sum", *NAMES), None),
    ("b2sum-blake2sums", "BLAKE2SUMS", lambda f: tool(f, "b2sum", *NAMES), None),
    ("xxhsum-xxh32", "files.xxh32", lambda f: tool(f, "xxhsum", "-H0", *NAMES), None),
    ("xxhsum-xxh64-any-name", "hashes", lambda f: tool(f, "xxhsum", "-H1", *NAMES), "xxh64"),
    ("xxhsum-xxh32-any-name", "hashes", lambda f: tool(f, "xxhsum", "-H0", *NAMES), "xxh32"),
    ("xxhsum-tags", "sums", lambda f: tool(f, "xxhsum", "--tag", "-H1", *NAMES), None),
    ("xxhsum-xxh3", "files.xxh3", lambda f: tool(f, "xxhsum", "-H3", *NAMES), None),
    ("xxhsum-xxh3-tags", "sums", lambda f: tool(f, "xxhsum", "--tag", "-H3", *NAMES), None),
    ("xxhsum-xxh3-prefixed", "hashes", lambda f: xxh3_plain(tool(f, "xxhsum", "-H3", *NAMES)), None),
    ("xxhsum-xxh128", "files.xxh128", lambda f: tool(f, "xxhsum", "-H2", *NAMES), None),
    ("xxhsum-xxh128-any-name", "hashes", lambda f: tool(f, "xxhsum", "-H2", *NAMES), "xxh3-128"),
    ("xxhsum-xxh128-tags", "sums", lambda f: tool(f, "xxhsum", "--tag", "-H2", *NAMES), None),
    ("openssl-dgst", "digests", lambda f: tool(f, "openssl", "dgst", "-sha256", *NAMES), None),
    ("utf16-big-endian", "SHA256SUMS", lambda f: utf16_be(tool(f, "sha256sum", *NAMES)), None),
    ("base64-qln-sum", "SHA256SUMS",
     by_hand(lambda n, c: base64.b64encode(hashlib.sha256(c).digest()).decode() + f" *{n}\n"), None),
    ("md5-r-one-blank", "MD5SUMS", by_hand(lambda n, c: hashlib.md5(c).hexdigest() + f" {n}\n"), None),
    ("sfv-hash-first", "disc.sfv",
     by_hand(lambda n, c: "%08x %s\n" % (__import__("zlib").crc32(c), n)), None),
]


@pytest.mark.parametrize("changed", [False, True], ids=["intact", "changed"])
@pytest.mark.parametrize("writer", WRITERS, ids=[w[0] for w in WRITERS])
def test_every_form_the_peers_write(tmp_path, writer, changed):
    _, list_name, write, guessed = writer
    for name, content in FILES.items():
        (tmp_path / name).parent.mkdir(parents=True, exist_ok=True)
        (tmp_path / name).write_bytes(content)
    listing = write(tmp_path)
    (tmp_path / list_name).write_bytes(listing)
    if changed:
        (tmp_path / "c.bin").write_bytes(b"third\n" * 999 + b"THIRD\n")
    r = run_qln("-C", host_path(tmp_path / list_name), cwd=tmp_path)
    lines = r.text.splitlines()
    assert lines and r.err in (b"", b"qln: %d of %d files did not match\n" % (
        sum(1 for l in lines if l.startswith("MISMATCH")), len(lines))), r
    for line in lines:
        verdict, rest = line.split(": ", 1)
        name = rest.split(" (")[0]
        assert name in NAMES, r
        want = "MISMATCH" if changed and name == "c.bin" else "OK"
        assert verdict == want, r
        if guessed and verdict == "OK":
            assert rest == f"{name} ({guessed})", r
        elif guessed:
            assert rest.startswith(f"{name} (tried {guessed}") or f", {guessed}" in rest, r
        else:
            assert rest == name, r  # a tag or the list's name fixed the algorithm: nothing to say
    assert r.status == (2 if changed else 0), r


# --- names and where they are looked for -------------------------------------------------------

SHA_GOOD = hashlib.sha256(b"good\n").hexdigest()
SHA_EMPTY = hashlib.sha256(b"").hexdigest()


def files(folder, mapping):
    for name, content in mapping.items():
        (folder / name).parent.mkdir(parents=True, exist_ok=True)
        (folder / name).write_bytes(content)


# id, files, list name, list bytes, cwd (relative to the test folder), list argument, verdict lines,
# status, POSIX names only
NAMES_CASES = [
    ("trailing-blank-is-the-names", {"report.pdf ": b"tampered\n", "report.pdf": b"good\n"}, "L.sha256",
     f"{SHA_GOOD}  report.pdf \n", ".", "L.sha256", ["MISMATCH: report.pdf "], 2, True),
    ("leading-blank-is-the-names", {" lead": b"tampered\n", "lead": b"good\n"}, "L.sha256",
     f"{SHA_GOOD}   lead\n", ".", "L.sha256", ["MISMATCH:  lead"], 2, True),
    ("star-after-two-blanks-is-the-names", {"*notes": b"tampered\n", "notes": b"good\n"}, "L.sha256",
     f"{SHA_GOOD}  *notes\n", ".", "L.sha256", ["MISMATCH: *notes"], 2, True),
    ("trailing-blanks-dropped-when-nothing-else-is-there", {"a.bin": b"good\n"}, "L.sha256",
     f"{SHA_GOOD}  a.bin  \n", ".", "L.sha256", ["OK: a.bin  "], 0, False),
    ("names-from-the-current-folder", {"dist/a.iso": b"good\n"}, "dist/SHA256SUMS",
     f"{SHA_GOOD}  dist/a.iso\n", ".", "dist/SHA256SUMS", ["OK: dist/a.iso"], 0, False),
    ("names-from-the-lists-folder", {"dist/a.iso": b"good\n"}, "dist/SHA256SUMS",
     f"{SHA_GOOD}  a.iso\n", ".", "dist/SHA256SUMS", ["OK: a.iso"], 0, False),
    ("the-lists-folder-first", {"dist/a.iso": b"good\n", "a.iso": b"other\n"}, "dist/SHA256SUMS",
     f"{SHA_GOOD}  a.iso\n", ".", "dist/SHA256SUMS", ["OK: a.iso"], 0, False),
    ("backslash-where-the-literal-name-is-not-there", {"sub/x": b"good\n"}, "SHA256SUMS",
     f"{SHA_GOOD}  sub\\x\n", ".", "SHA256SUMS", ["OK: sub\\x"], 0, False),
    ("carriage-return-in-an-lf-list", {"a\rb": b"good\n"}, "SHA256SUMS",
     f"{SHA_GOOD}  a\rb\n", ".", "SHA256SUMS", ["\\OK: a\\rb"], 0, True),
    ("crlf-list", {"a.bin": b"good\n"}, "SHA256SUMS", f"{SHA_GOOD}  a.bin\r\n", ".", "SHA256SUMS",
     ["OK: a.bin"], 0, False),
]


@pytest.mark.parametrize("case", NAMES_CASES, ids=[c[0] for c in NAMES_CASES])
def test_names_and_where_they_are_looked_for(tmp_path, case):
    _, on_disk, list_name, listing, cwd, list_arg, verdicts, status, posix_only = case
    if posix_only and RUNNER == "wine":
        pytest.skip("Windows names cannot hold this")
    files(tmp_path, on_disk)
    files(tmp_path, {list_name: listing.encode()})
    r = run_qln("-C", list_arg, cwd=tmp_path / cwd)
    assert r.text.splitlines() == verdicts, r
    assert r.status == status, r


def test_a_tag_qln_does_not_compute_is_named_and_strict_refuses_it(tmp_path):
    files(tmp_path, {"a.bin": b"good\n"})
    files(tmp_path, {"CHECKSUMS": f"BLAKE2b-256 (a.bin) = {SHA_GOOD}\nBLAKE2b-256 (b) = {SHA_GOOD}\n"
                                  f"SHA256 (a.bin) = {SHA_GOOD}\n".encode()})
    r = run_qln("-C", "CHECKSUMS", cwd=tmp_path)
    assert (r.status, r.err) == (0, b"qln: CHECKSUMS: 2 lines use BLAKE2b-256, which qln does not compute\n"), r
    r = run_qln("-C", "--strict", "CHECKSUMS", cwd=tmp_path)
    assert r.status == 1 and r.text == "OK: a.bin\n", r


@pytest.mark.skipif(RUNNER == "wine", reason="a pipe as the list is a POSIX shell's doing")
@pytest.mark.parametrize("how", ["/dev/stdin", "process-substitution"])
def test_a_list_from_a_pipe_names_files_in_the_current_folder(tmp_path, how):
    files(tmp_path, {"a.txt": b"good\n", "null": b"not the device\n"})
    listing = f"{SHA_GOOD}  a.txt\n{SHA_GOOD}  null\n"
    if how == "/dev/stdin":
        proc = subprocess.run([str(BIN), "-C", "/dev/stdin"], input=listing.encode(), cwd=tmp_path,
                              capture_output=True, timeout=60)
    else:
        proc = subprocess.run(["bash", "-c", f'"{BIN}" -C <(printf %s "$0")', listing], cwd=tmp_path,
                              capture_output=True, timeout=60)
    assert not SANITIZER_REPORT.search(proc.stderr)
    lines = proc.stdout.decode().splitlines()
    assert len(lines) == 2 and lines[0] == "OK: a.txt (sha2-256)", proc
    assert lines[1].startswith("MISMATCH: null (tried sha2-256, blake3, sha3-256, "), proc
    assert proc.returncode == 2, proc


def test_a_listed_dash_is_standard_input(tmp_path):
    files(tmp_path, {"SHA256SUMS": f"{SHA_GOOD}  -\n".encode()})
    r = run_qln("-C", "SHA256SUMS", cwd=tmp_path, input=b"good\n")
    assert (r.status, r.text) == (0, "OK: -\n"), r


# --- --verify reads the same lines the same way ------------------------------------------------

@pytest.mark.parametrize("list_name, line, shown", [
    ("checksums.txt", lambda c: f"{hashlib.sha3_256(c).hexdigest()}  a.bin\n", "(checksums.txt, sha3-256)"),
    ("B3SUMS", None, "(B3SUMS)"),
    ("a.bin.sha3-256", lambda c: f"{hashlib.sha3_256(c).hexdigest()}  a.bin\n", "(a.bin.sha3-256)"),
    ("CHECKSUMS", lambda c: f"RMD160 (a.bin) = {hashlib.new('ripemd160', c).hexdigest()}\n", "(CHECKSUMS)"),
    ("SHA256SUMS", lambda c: f"{base64.b64encode(hashlib.sha256(c).digest()).decode()} *a.bin\n", "(SHA256SUMS)"),
], ids=["guessed", "b3sums", "sha3-extension", "rhash-tag", "base64"])
def test_verify_agrees_with_check(tmp_path, list_name, line, shown):
    content = b"verify me\n"
    files(tmp_path, {"a.bin": content})
    if line is None:
        listing = tool(tmp_path, "b3sum", "a.bin")
    else:
        try:
            listing = line(content).encode()
        except ValueError:
            pytest.skip("this Python has no such hash")
    files(tmp_path, {list_name: listing})
    r = run_qln("--verify", "-a", "md5", "a.bin", cwd=tmp_path)
    assert r.status == 0 and r.text.splitlines()[-1] == f"OK: a.bin {shown}", r
    c = run_qln("-C", list_name, cwd=tmp_path)
    assert c.status == 0 and c.text.startswith("OK: a.bin"), c
    # Changed, both say so.
    (tmp_path / "a.bin").write_bytes(b"changed\n")
    r = run_qln("--verify", "-a", "md5", "a.bin", cwd=tmp_path)
    c = run_qln("-C", list_name, cwd=tmp_path)
    assert (r.status, c.status) == (2, 2), (r, c)
    assert r.text.splitlines()[-1].startswith("MISMATCH: a.bin ("), r


def test_json_names_the_algorithm_a_guess_found(tmp_path):
    files(tmp_path, {"a.bin": b"good\n", "b.bin": b"bad\n"})
    blake = tool(tmp_path, "b3sum", "a.bin").split(b" ")[0].decode()
    files(tmp_path, {"hashes": f"{blake}  a.bin\n{blake}  b.bin\n".encode()})
    r = run_qln("-C", "-f", "json", "hashes", cwd=tmp_path)
    got = json.loads(r.out)
    tried = ["sha2-256", "blake3", "sha3-256", "blake2s-256", "sm3"]
    assert got[0] == {"file": "a.bin", "algorithm": "blake3", "expected": blake, "actual": blake, "verdict": "OK",
                      "guessed": True, "tried": tried}, r
    assert (got[1]["algorithm"], got[1]["verdict"], got[1]["tried"]) == ("sha2-256", "MISMATCH", tried), r
    assert got[1]["actual"] == hashlib.sha256(b"bad\n").hexdigest(), r
    assert r.status == 2, r


def xxhsum_version():
    proc = subprocess.run(["xxhsum", "--version"], capture_output=True)
    found = re.search(rb"(\d+)\.(\d+)\.(\d+)", proc.stdout + proc.stderr)
    return tuple(int(n) for n in found.groups()) if found else (0, 0, 0)


# A few lengths of each XXH3 form, and one past a block.
XXH3_LIST_FILES = {"empty": b"", "three": b"abc", "midsize.bin": bytes(range(200)), "long.bin": bytes(range(256)) * 5}


@pytest.mark.parametrize("algo", ["xxh3-64", "xxh3-128"])
def test_xxhsum_checks_the_list_qln_writes(tmp_path, algo):
    if not shutil.which("xxhsum"):
        pytest.skip("xxhsum not installed")
    for name, content in XXH3_LIST_FILES.items():
        (tmp_path / name).write_bytes(content)
    r = run_qln("-a", algo, "-f", "sum", *XXH3_LIST_FILES, cwd=tmp_path)
    assert r.status == 0, r
    # xxh3-64 lines carry xxhsum's prefix, which tells them from XXH64.
    assert all(line.startswith("XXH3_") == (algo == "xxh3-64") for line in r.text.splitlines()), r
    if algo == "xxh3-64" and xxhsum_version() < (0, 8, 3):
        pytest.skip("xxhsum reads the XXH3_ lines of its plain form from 0.8.3 on")
    (tmp_path / "list").write_bytes(r.out)
    proc = subprocess.run(["xxhsum", "-c", "list"], cwd=tmp_path, capture_output=True)
    assert proc.returncode == 0, proc
    assert sorted(proc.stdout.decode().splitlines()) == sorted(f"{name}: OK" for name in XXH3_LIST_FILES), proc
    # A changed file fails there, so the lines were read as this algorithm's.
    (tmp_path / "long.bin").write_bytes(b"changed")
    assert subprocess.run(["xxhsum", "-c", "list"], cwd=tmp_path, capture_output=True).returncode != 0
