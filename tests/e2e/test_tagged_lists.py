"""Lists other tools read back: --tag's BSD lines, byte for byte as coreutils and xxhsum write them
and read by them, by rhash -c and by qln --check, with one algorithm or many; and -z's NUL-ended
records, as sha256sum -z writes them."""
import subprocess

import pytest

from conftest import RUNNER, run_qln
from oracle import have, peer_output

WINDOWS = RUNNER == "wine"
FILES = {"a.bin": b"first\n", "b c.bin": b"second, with a blank\n", "big.bin": bytes(range(256)) * 40000}
NAMES = list(FILES)


@pytest.fixture
def folder(tmp_path):
    for name, data in FILES.items():
        (tmp_path / name).write_bytes(data)
    return tmp_path


def peer_check(folder, *cmd):
    """A peer's check of a list: its exit status and its OK lines."""
    if not have(cmd[0]):
        pytest.skip(f"{cmd[0]} not installed")
    proc = subprocess.run(cmd, cwd=folder, capture_output=True)
    return proc.returncode, proc.stdout.decode(errors="replace").count(": OK\n"), proc


# qln's algorithm, and the peer command that writes the same BSD lines.
SAME_LINES = [
    ("md5", ["md5sum", "--tag"]),
    ("sha1", ["sha1sum", "--tag"]),
    ("sha2-224", ["sha224sum", "--tag"]),
    ("sha2-256", ["sha256sum", "--tag"]),
    ("sha2-384", ["sha384sum", "--tag"]),
    ("sha2-512", ["sha512sum", "--tag"]),
    ("blake2b-512", ["b2sum", "--tag"]),
    ("sm3", ["cksum", "-a", "sm3"]),
    ("xxh32", ["xxhsum", "--tag", "-H0"]),
    ("xxh64", ["xxhsum", "--tag", "-H1"]),
    ("xxh3-128", ["xxhsum", "--tag", "-H2"]),
    ("xxh3-64", ["xxhsum", "--tag", "-H3"]),
]


@pytest.mark.parametrize("algo, peer", SAME_LINES, ids=[s[0] for s in SAME_LINES])
def test_tag_lines_are_the_peers_and_read_back_by_them(folder, algo, peer):
    r = run_qln("--tag", "-a", algo, *NAMES, cwd=folder)
    assert (r.status, r.out) == (0, peer_output(folder, *peer, *NAMES))
    (folder / "LIST").write_bytes(r.out)
    # The peer of that algorithm reads the list back, and finds a changed file.
    checker = [peer[0], "-c", "LIST"] if peer[0] != "cksum" else ["cksum", "-c", "LIST"]
    assert peer_check(folder, *checker)[:2] == (0, 3)
    (folder / "a.bin").write_bytes(b"changed\n")
    status, ok, proc = peer_check(folder, *checker)
    assert status != 0 and ok == 2, proc


@pytest.mark.skipif(WINDOWS, reason="Windows names cannot hold a backslash or a line feed")
def test_names_escaped_as_coreutils_escapes_them(folder):
    for name in ("back\\slash", "two\nlines"):
        (folder / name).write_bytes(b"x")
    r = run_qln("--tag", "-a", "sha2-256", "back\\slash", "two\nlines", cwd=folder)
    assert (r.status, r.out) == (0, peer_output(folder, "sha256sum", "--tag", "back\\slash", "two\nlines"))
    # -z writes them as they are, NUL after each record.
    for fmt in (["--tag"], ["-f", "sum"]):
        r = run_qln("-z", *fmt, "-a", "sha2-256", "back\\slash", "two\nlines", cwd=folder)
        peer = ["--tag"] if fmt == ["--tag"] else ["-b"]
        assert (r.status, r.out) == (0, peer_output(folder, "sha256sum", "-z", *peer, "back\\slash", "two\nlines"))


# Algorithms whose BSD lines rhash -c reads (rhash 1.4: no SM3, BLAKE3 or xxHash).
RHASH_READS = ["md4", "md5", "sha1", "sha2-224", "sha2-256", "sha2-384", "sha2-512", "crc32b", "crc32c", "ed2k",
               "tiger-192-3", "gost", "gost-crypto", "streebog-256", "streebog-512", "ripemd-160", "whirlpool",
               "sha3-224", "sha3-256", "sha3-384", "sha3-512", "blake2b-512", "blake2s-256", "snefru-128",
               "snefru-256"]
# What cksum -c of coreutils 9.1 reads in one list.
CKSUM_READS = ["md5", "sha1", "sha2-224", "sha2-256", "sha2-384", "sha2-512", "blake2b-512", "sm3"]


def test_lists_of_several_algorithms_read_back_whole(folder):
    r = run_qln("--tag", "-a", ",".join(RHASH_READS), *NAMES, cwd=folder)
    assert r.status == 0, r
    (folder / "rhash.list").write_bytes(r.out)
    assert peer_check(folder, "rhash", "-c", "rhash.list")[0] == 0
    r = run_qln("--tag", "-a", ",".join(CKSUM_READS), *NAMES, cwd=folder)
    (folder / "cksum.list").write_bytes(r.out)
    assert peer_check(folder, "cksum", "-c", "cksum.list")[:2] == (0, 3 * len(CKSUM_READS))
    # qln reads every algorithm's lines back, each by its tag.
    r = run_qln("--tag", "-a", "all", *NAMES, cwd=folder)
    assert r.status == 0 and r.out.count(b"\n") == 3 * 76, r
    (folder / "all.list").write_bytes(r.out)
    check = run_qln("--check", "all.list", cwd=folder)
    assert check.status == 0, check
    assert check.text.count("OK: ") == 3 * 76
    (folder / "b c.bin").write_bytes(b"changed")
    check = run_qln("--check", "all.list", cwd=folder)
    assert check.status == 2 and check.text.count("MISMATCH: b c.bin\n") == 76, check
    status, _, proc = peer_check(folder, "rhash", "-c", "rhash.list")
    assert status != 0, proc


def test_tag_with_upper_case_and_base64(folder):
    r = run_qln("--tag", "-u", "-a", "md5", "a.bin", cwd=folder)
    assert r.text == "MD5 (a.bin) = " + peer_output(folder, "md5sum", "a.bin").decode()[:32].upper() + "\n"
    r = run_qln("--tag", "-b", "-a", "sha2-256", "a.bin", cwd=folder)
    (folder / "SUMS").write_bytes(r.out)
    assert r.text.startswith("SHA256 (a.bin) = ") and r.text.endswith("=\n")
    assert run_qln("--check", "SUMS", cwd=folder).status == 0


@pytest.mark.parametrize("args, err", [
    (["-z", "--check", "L"], "--zero takes no --check, and prints sum\n"),
    (["-z", "-f", "json", "a.bin"], "--zero takes no --check, and prints sum\n"),
    (["--tag", "--hmac", "k", "a.bin"], "--tag takes no --check or --hmac, and prints sum\n"),
    (["--tag", "-f", "csv", "a.bin"], "--tag takes no --check or --hmac, and prints sum\n"),
])
def test_what_the_forms_refuse(folder, args, err):
    # As coreutils 9.1 refuses sha256sum -c -z, before anything is read.
    r = run_qln(*args, cwd=folder)
    assert (r.status, r.out, r.err.decode()) == (1, b"", err)


def test_zero_ends_records_as_sha256sum_z(folder):
    r = run_qln("-z", "-a", "sha2-256", *NAMES, cwd=folder)
    assert (r.status, r.out) == (0, peer_output(folder, "sha256sum", "-z", "-b", *NAMES))
    r = run_qln("-z", "--tag", "-a", "md5", *NAMES, cwd=folder)
    assert (r.status, r.out) == (0, peer_output(folder, "md5sum", "-z", "--tag", *NAMES))
    # With several algorithms each record is one result, as in -f sum.
    r = run_qln("-z", "-a", "md5,sha1", "a.bin", cwd=folder)
    assert r.out.count(b"\0") == 2 and b"\n" not in r.out
    # The lines of a check go to standard error, leaving standard output NUL-ended records only.
    digest = r.out.split(b" ", 1)[0].decode()
    r = run_qln("-z", "-a", "md5", "-c", digest, "a.bin", cwd=folder)
    assert (r.status, r.err) == (0, b"OK: a.bin\n") and r.out.endswith(b" *a.bin\0")
