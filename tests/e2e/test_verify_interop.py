"""--verify against checksum files written by the tools users have, in the encodings they come in."""
import shutil
import subprocess

import pytest

from conftest import host_path, run_qln

CONTENT = b"The quick brown fox jumps over the lazy dog\n"


def tool_output(cmd, cwd):
    if not shutil.which(cmd[0]):
        pytest.skip(f"{cmd[0]} not installed")
    return subprocess.run(cmd, cwd=cwd, capture_output=True, check=True).stdout


LISTS = [
    ("SHA256SUMS", ["sha256sum", "data.bin"], None),
    ("data.bin.sha256", ["sha256sum", "--tag", "data.bin"], None),
    ("data.bin.md5", ["md5sum", "-b", "data.bin"], None),
    ("SHA512SUMS", ["sha512sum", "data.bin"], "crlf"),
    ("checksums.sha1", ["sha1sum", "data.bin"], "utf16"),
    ("data.bin.sha256", ["sha256sum", "data.bin"], "utf8bom"),
    ("data.bin.sfv", ["rhash", "--sfv", "data.bin"], None),
    ("MD5SUMS", ["md5sum", "data.bin"], "upper"),
    ("sha256sums.txt", ["sha256sum", "data.bin"], "backslash"),
]


def transform(text, how):
    if how == "crlf":
        return text.replace(b"\n", b"\r\n")
    if how == "utf16":
        return b"\xff\xfe" + text.decode().encode("utf-16-le")
    if how == "utf8bom":
        return b"\xef\xbb\xbf" + text
    if how == "upper":
        digest, rest = text.split(b" ", 1)
        return digest.upper() + b" " + rest
    if how == "backslash":  # a name from the list's folder, as Windows writes it
        digest, rest = text.split(b"  ", 1)
        return digest + b"  .\\" + rest
    return text


@pytest.mark.parametrize("list_name, cmd, how", LISTS, ids=[f"{l[0]}-{l[2]}" for l in LISTS])
@pytest.mark.parametrize("tamper", [False, True])
def test_verify_agrees_with_the_list(tmp_path, list_name, cmd, how, tamper):
    data = tmp_path / "data.bin"
    data.write_bytes(CONTENT)
    listing = transform(tool_output(cmd, tmp_path), how)
    if list_name.endswith(".sfv"):
        listing = b"; written by rhash\n" + listing
    (tmp_path / list_name).write_bytes(listing)
    if tamper:
        data.write_bytes(CONTENT[:-1] + b"!")
    r = run_qln("--verify", "-a", "md5", host_path(data))
    expected_line = f"{'MISMATCH' if tamper else 'OK'}: {host_path(data)} ({list_name})"
    assert expected_line in r.text.splitlines(), r
    assert r.status == (2 if tamper else 0)


@pytest.mark.parametrize("junk", [
    b"",
    bytes(range(256)) * 64,
    b"\xff\xfe" + b"a\x00b",                       # UTF-16 with an odd byte count
    b"x" * (1 << 20) + b"\n",                      # a megabyte-long line
    b"".join(b"%032x  data.bi%d\n" % (i, i % 10) for i in range(20000)),  # near misses
    b"d41d8cd98f00b204e9800998ecf8427e  data.bin\n" + b"x" * (4 * 1024 * 1024),  # over 4 MiB
], ids=["empty", "binary", "utf16-odd", "long-line", "near-misses", "over-4mib"])
def test_hostile_lists_never_confirm(tmp_path, junk):
    data = tmp_path / "data.bin"
    data.write_bytes(CONTENT)
    (tmp_path / "data.bin.md5").write_bytes(junk)
    r = run_qln("--verify", "-a", "md5", host_path(data))
    # A mismatch, or nothing verified at all (which is no success either).
    assert r.status == 2 or (r.status == 1 and r.err.endswith(b"no file was verified\n")), r
    assert "OK: " not in r.text
