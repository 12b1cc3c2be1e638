"""--compare and --verify confirm only a whole digest of the right algorithm; the console shows
exactly the results and one verdict line per check, with control characters in names masked."""
import hashlib
import re
import zlib

import pytest

from conftest import host_path, run_qln

CONTENT = b"Quillon checks every digit\n"
MD5 = hashlib.md5(CONTENT).hexdigest()
SHA256 = hashlib.sha256(CONTENT).hexdigest()
CRC32B = f"{zlib.crc32(CONTENT):08x}"
RESULT_LINE = re.compile(r"([^:]+): [0-9a-f]+")  # one result in the text format

# id, file name, {checksum file: text}, arguments, exit status, the exact lines on standard output.
# In the texts: {file} is the checked path as given, {shown} the same on a verdict line, {crc32} the
# file's CRC32 (the other CRC-32 than the crc32b that .sfv lines hold).
CASES = [
    ("compare-whole", "data.bin", {}, ["-a", "sha2-256", "-c", SHA256], 0,
     [f"SHA2 256: {SHA256}", "OK: {shown}"]),
    ("compare-leading-16", "data.bin", {}, ["-a", "sha2-256", "-c", SHA256[:16]], 2,
     [f"SHA2 256: {SHA256}", "MISMATCH: {shown}"]),
    ("compare-upper-case", "data.bin", {}, ["-a", "sha2-256", "-c", SHA256.upper()], 0,
     [f"SHA2 256: {SHA256}", "OK: {shown}"]),
    ("verify-whole", "data.bin", {"data.bin.sha256": f"{SHA256}  data.bin\n"}, ["--verify", "-a", "md5"], 0,
     [f"MD5: {MD5}", f"SHA2 256: {SHA256}", "OK: {shown} (data.bin.sha256)"]),
    # A hash too short for its list's algorithm is no line at all, as sha256sum -c reads it: it
    # neither confirms nor refutes, and the file's other list decides.
    ("verify-leading-16", "data.bin", {"data.bin.sha256": f"{SHA256[:16]}  data.bin\n", "data.bin.md5": f"{MD5}\n"},
     ["--verify", "-a", "md5"], 0, [f"MD5: {MD5}", "OK: {shown} (data.bin.md5)"]),
    ("verify-upper-case", "data.bin", {"data.bin.sha256": f"{SHA256.upper()} *data.bin\n"}, ["--verify", "-a", "md5"],
     0, [f"MD5: {MD5}", f"SHA2 256: {SHA256}", "OK: {shown} (data.bin.sha256)"]),
    ("verify-sfv-crc32b", "data.bin", {"files.sfv": f"; crc32b\ndata.bin {CRC32B}\n"}, ["--verify", "-a", "md5"], 0,
     [f"MD5: {MD5}", f"CRC32b: {CRC32B}", "OK: {shown} (files.sfv)"]),
    ("verify-sfv-crc32", "data.bin", {"files.sfv": "data.bin {crc32}\n"}, ["--verify", "-a", "md5,crc32"], 2,
     [f"MD5: {MD5}", "CRC32: {crc32}", f"CRC32b: {CRC32B}", "MISMATCH: {shown} (files.sfv)"]),
    ("compare-name-with-del", "del\x7fname.bin", {}, ["-a", "md5", "-c", MD5], 0,
     [f"MD5: {MD5}", "OK: {shown}"]),
    ("verify-name-with-del", "del\x7fname.bin", {"del\x7fname.bin.md5": f"{MD5} *del\x7fname.bin\n"},
     ["--verify", "-a", "md5"], 0, [f"MD5: {MD5}", "OK: {shown} (del\x7fname.bin.md5)"]),
    ("compare-all", "data.bin", {}, ["-a", "all", "-c", MD5], 0, [RESULT_LINE] * 76 + ["OK: {shown}"]),
]


# What standard error says, where a case says anything there.
ERRORS = {
    # The file's own checksum file holds no line that can judge it: it is named, with why.
    "verify-leading-16": "qln: {file}.sha256: passed over, as it holds no usable checksum line\n",
}


@pytest.fixture(scope="module")
def crc32(tmp_path_factory):
    path = tmp_path_factory.mktemp("crc32") / "data.bin"
    path.write_bytes(CONTENT)
    r = run_qln("-a", "crc32", "-f", "sum", host_path(path))
    assert r.status == 0, r
    value = r.text.split(" ")[0]
    assert len(value) == 8 and value != CRC32B, r  # a value of the right length, but not the one wanted
    return value


@pytest.mark.parametrize("name, lists, args, status, expected", [c[1:] for c in CASES], ids=[c[0] for c in CASES])
def test_checks_are_exact(request, tmp_path, crc32, name, lists, args, status, expected):
    path = tmp_path / name
    path.write_bytes(CONTENT)
    for list_name, text in lists.items():
        (tmp_path / list_name).write_text(text.format(crc32=crc32), encoding="utf-8")
    given = host_path(path)
    fill = {"file": given, "shown": given, "crc32": crc32}  # names are shown as they are

    r = run_qln(*args, given)

    assert (r.status, r.err.decode()) == (status, ERRORS.get(request.node.callspec.id, "").format(**fill)), r
    assert r.out.endswith(b"\n"), r
    lines = r.text.split("\n")[:-1]
    assert len(lines) == len(expected), r
    for line, want in zip(lines, expected):
        if isinstance(want, str):
            assert line == want.format(**fill), r
        else:
            assert want.fullmatch(line), (line, r)
    names = [line.split(":")[0] for line in lines if RESULT_LINE.fullmatch(line)]
    assert len(names) == len(set(names)), r  # each algorithm once
