"""--compare takes a value as the tool that printed it wrote it: the real output of openssl, the
coreutils sums, b3sum, rhash, xxhsum and gpg passes for the right file and fails for a changed one;
a value that is not one hash is refused, never compared as another value."""
import hashlib
import re
import shutil
import string
import subprocess

import pytest

from conftest import host_path, run_qln
from oracle import have

NOT_A_HASH = b"the --compare value is not a hash\n"


@pytest.fixture(scope="module")
def cert(tmp_path_factory):
    """A self-signed certificate, PEM and DER, in a folder of its own."""
    if not have("openssl"):
        pytest.skip("openssl not installed")
    folder = tmp_path_factory.mktemp("cert")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "k.pem", "-out", "c.pem",
                    "-days", "2", "-subj", "/CN=quillon"], cwd=folder, check=True, capture_output=True)
    subprocess.run(["openssl", "x509", "-in", "c.pem", "-outform", "der", "-out", "c.der"], cwd=folder, check=True)
    return folder


def tool_line(folder, *cmd):
    """What the tool printed, as "$(...)" hands it on: the final line breaks dropped."""
    if not have(cmd[0]):
        pytest.skip(f"{cmd[0]} not installed")
    proc = subprocess.run(cmd, cwd=folder, capture_output=True)
    if proc.returncode != 0:
        pytest.skip(f"{' '.join(cmd)} failed here")
    return proc.stdout.decode().rstrip("\n")


# The tool's command (run in the certificate's folder on c.der or c.pem) and the qln id it computes.
TOOLS = [
    (["openssl", "x509", "-in", "c.pem", "-noout", "-fingerprint", "-sha256"], "sha2-256"),
    (["openssl", "x509", "-in", "c.pem", "-noout", "-fingerprint", "-sha1"], "sha1"),
    (["openssl", "x509", "-in", "c.pem", "-noout", "-fingerprint", "-sha384"], "sha2-384"),
    (["openssl", "x509", "-in", "c.pem", "-noout", "-fingerprint", "-sha512"], "sha2-512"),
    (["openssl", "x509", "-in", "c.pem", "-noout", "-fingerprint", "-md5"], "md5"),
    (["openssl", "x509", "-in", "c.pem", "-noout", "-fingerprint", "-sha3-256"], "sha3-256"),
    (["openssl", "dgst", "-sha256", "-c", "c.der"], "sha2-256"),
    (["openssl", "dgst", "-md5", "-c", "c.der"], "md5"),
    (["openssl", "dgst", "-sha512", "c.der"], "sha2-512"),
    (["openssl", "dgst", "-blake2b512", "c.der"], "blake2b-512"),
    (["openssl", "dgst", "-sha256", "-r", "c.der"], "sha2-256"),
    (["sha256sum", "c.der"], "sha2-256"),
    (["sha256sum", "--tag", "c.der"], "sha2-256"),
    (["sha1sum", "-b", "c.der"], "sha1"),
    (["md5sum", "--tag", "c.der"], "md5"),
    (["b3sum", "c.der"], "blake3"),
    (["b2sum", "--tag", "c.der"], "blake2b-512"),
    (["rhash", "--bsd", "--sha256", "c.der"], "sha2-256"),
    (["rhash", "--bsd", "--crc32", "c.der"], "crc32b"),
    (["rhash", "--sfv", "--crc32", "c.der"], "crc32b"),
    (["rhash", "--gost12-256", "c.der"], "streebog-256"),
    (["cksum", "-a", "sha256", "c.der"], "sha2-256"),
    (["cksum", "-a", "sha512", "--untagged", "c.der"], "sha2-512"),
    (["xxhsum", "-H1", "c.der"], "xxh64"),
    (["xxhsum", "-H3", "c.der"], "xxh3-64"),
    (["gpg", "--print-md", "sha256", "c.der"], "sha2-256"),
    (["gpg", "--print-md", "sha1", "c.der"], "sha1"),
    (["gpg", "--print-md", "md5", "c.der"], "md5"),
    (["gpg", "--print-md", "sha512", "c.der"], "sha2-512"),
]


def last_line(text):
    """The line that holds the hash: rhash --sfv starts with comment lines."""
    lines = [line for line in text.split("\n") if line and not line.startswith(";")]
    return "\n".join(lines) if len(lines) > 1 and lines[1].startswith(" ") else lines[-1]


def changed(value):
    """The value with one digit of its hash changed: the first where the hash comes first ("hash
    name"), else the last."""
    first = value.split()[0]
    at = 0 if re.fullmatch(r"[0-9a-fA-F]+", first) else max(i for i, c in enumerate(value) if c in string.hexdigits)
    return value[:at] + ("1" if value[at] == "0" else "0") + value[at + 1:]


@pytest.mark.parametrize("cmd, algo", TOOLS, ids=[" ".join(t[0][:2] + t[0][2:-1][-2:]) for t in TOOLS])
def test_a_value_a_tool_printed_passes_for_its_file_and_fails_for_another(cert, cmd, algo):
    if cmd[0] == "gpg":
        # gpg wants a home of its own; it writes nothing there for --print-md.
        shutil.rmtree(cert / "gnupg", ignore_errors=True)
        (cert / "gnupg").mkdir(mode=0o700)
        cmd = ["gpg", "--homedir", str(cert / "gnupg")] + cmd[1:]
    value = last_line(tool_line(cert, *cmd))
    der = host_path(cert / "c.der")
    r = run_qln("-a", algo, "-c", value, der)
    assert (r.status, r.err) == (0, b""), (value, r)
    assert r.text.endswith(f"OK: {der}\n"), (value, r)
    r = run_qln("-q", "-a", algo, "-c", changed(value), der)
    assert (r.status, r.out, r.err) == (2, b"", b""), (changed(value), r)


def test_the_values_of_the_issue_without_the_label_removed(cert):
    """The two forms a user met: the fingerprint line as openssl prints it, and openssl dgst -c."""
    der = host_path(cert / "c.der")
    fingerprint = tool_line(cert, "openssl", "x509", "-in", "c.pem", "-noout", "-fingerprint", "-sha256")
    assert fingerprint.startswith("sha256 Fingerprint=") or fingerprint.startswith("SHA256 Fingerprint=")
    dgst = tool_line(cert, "openssl", "dgst", "-sha256", "-c", "c.der")
    digest = hashlib.sha256((cert / "c.der").read_bytes()).hexdigest()
    grouped = " ".join(digest[i:i + 4] for i in range(0, 64, 4))
    for value in (fingerprint, fingerprint.split("=", 1)[1], dgst, grouped, grouped.upper()):
        r = run_qln("-a", "sha256", "-c", value, der)
        assert (r.status, r.text) == (0, f"SHA2 256: {digest}\nOK: {der}\n"), (value, r)


@pytest.mark.parametrize("value", [
    "sha256 Fingerprint=",
    "SHA256 (c.der) = 5891b5b522d5df08 6d0ff0b110fbd9d2",  # groups of unlike length
    "5891b5b522d5df086d0ff0b110fbd9d21bb4fc7163af34d08286a2e846f6be0g",  # a letter among the digits
    "b1946ac92492d2347c6235b4d2611184 5891b5b522d5df086d0ff0b110fbd9d21bb4fc7163af34d08286a2e846f6be03",
    "b1946ac92492d2347c6235b4d2611184  a.txt\nf572d396fae9206628714fb2ce00f72e94f2258f  b.txt",
    "4220768011 765 c.der",  # POSIX cksum: a decimal sum and a size
    "AB:CD EF:01",
    "abc def01",
])
def test_a_value_that_is_not_one_hash_is_refused(cert, value):
    r = run_qln("-a", "sha256", "-c", value, host_path(cert / "c.der"))
    assert (r.status, r.out, r.err) == (1, b"", NOT_A_HASH), (value, r)


def test_without_a_the_length_names_what_check_tries_first(tmp_path):
    """16 digits are xxhsum's default (xxh64) and 48 Tiger's, as --check guesses them; a length no
    algorithm has is still compared, and fails."""
    data = b"Quillon compares by length\n"
    (tmp_path / "f").write_bytes(data)
    f = host_path(tmp_path / "f")
    xxh64 = run_qln("-a", "xxh64", "-f", "sum", f).text.split(" ", 1)[0]
    tiger = run_qln("-a", "tiger-192-3", "-f", "sum", f).text.split(" ", 1)[0]
    for value, algo in ((xxh64, "xxHash64"), (tiger, "Tiger 192,3"), (hashlib.md5(data).hexdigest(), "MD5")):
        r = run_qln("-c", value, f)
        assert r.status == 0, (value, r)
        assert f"{algo}: {value}\n" in r.text and r.text.endswith(f"OK: {f}\n"), r
    r = run_qln("-c", "0123456789", f)
    assert (r.status, r.text.splitlines()[-1]) == (2, f"MISMATCH: {f}"), r


# A value that names its algorithm is judged by it, not by what its length suggests: the named
# algorithm is added to the run, with or without -a, as --verify adds what its lists need.
NAMED = [
    (["b2sum", "--tag", "c.der"], "BLAKE2b 512"),
    (["sha512sum", "--tag", "c.der"], "SHA2 512"),
    (["openssl", "dgst", "-sm3", "c.der"], "SM3 256"),
    (["openssl", "dgst", "-sha3-256", "c.der"], "SHA3 256"),
    (["openssl", "dgst", "-blake2s256", "c.der"], "BLAKE2s 256"),
    (["openssl", "x509", "-in", "c.pem", "-noout", "-fingerprint", "-sha1"], "SHA1 160"),
    (["openssl", "x509", "-in", "c.pem", "-noout", "-fingerprint", "-sha512"], "SHA2 512"),
    (["openssl", "x509", "-in", "c.pem", "-noout", "-fingerprint", "-sha3-256"], "SHA3 256"),
    (["rhash", "--bsd", "--gost12-256", "c.der"], "Streebog 256"),
]


@pytest.mark.parametrize("cmd, shown", NAMED, ids=[" ".join(n[0][:2] + n[0][-2:-1]) for n in NAMED])
@pytest.mark.parametrize("algo", [None, "md5"], ids=["no-a", "a-md5"])
def test_a_value_that_names_its_algorithm_is_judged_by_it(cert, cmd, shown, algo):
    value = tool_line(cert, *cmd)
    der = host_path(cert / "c.der")
    options = ["-a", algo] if algo else []
    r = run_qln(*options, "-c", value, der)
    assert (r.status, r.err) == (0, b""), (value, r)
    lines = r.text.splitlines()
    assert lines[-1] == f"OK: {der}" and sum(line.startswith(f"{shown}: ") for line in lines) == 1, (value, r)
    if algo:
        assert lines[0].startswith("MD5: ") and len(lines) == 3, r
    r = run_qln("-q", *options, "-c", changed(value), der)
    assert (r.status, r.out, r.err) == (2, b"", b""), (changed(value), r)


def test_a_value_naming_what_it_cannot_be_is_refused(cert):
    """A tag qln does not compute, a tag whose hash has another length, an HMAC without its key:
    each is said, never compared as something else."""
    der = host_path(cert / "c.der")
    digest = hashlib.sha256((cert / "c.der").read_bytes()).hexdigest()
    cases = [
        (tool_line(cert, "cksum", "-a", "blake2b", "-l", "256", "--tag", "c.der"), [],
         b"the --compare value is a BLAKE2b-256 hash, which qln does not compute\n"),
        (f"SHA384 (c.der) = {digest}", [], b"the --compare value names SHA384, whose hash has 96 digits, not 64\n"),
        (tool_line(cert, "openssl", "dgst", "-sha256", "-hmac", "key", "c.der"), [],
         b"the --compare value is an HMAC-SHA2-256; give its key with --hmac or --hmac-file\n"),
    ]
    for value, options, err in cases:
        r = run_qln(*options, "-c", value, der)
        assert (r.status, r.out, r.err) == (1, b"", err), (value, r)
    # With its key an HMAC line is judged by that HMAC.
    r = run_qln("--hmac", "key", "-a", "md5", "-c", cases[2][0], der)
    assert (r.status, r.text.splitlines()[-1]) == (0, f"OK: {der}"), r
