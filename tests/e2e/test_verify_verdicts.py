"""Verdicts a shell script can trust after --verify and --compare: lists written by the peer tools
(tags, folder parts, escaped names), a file's own lists in a crowded folder, nothing verified,
unreadable lists, keyed comparisons, byte groups, documents that stay documents, and one list for
many files. Every case runs natively and against qln.exe under Wine."""
import csv
import io
import json
import os
import re
import shutil
import subprocess

import pytest

from conftest import RUNNER, run_qln

CONTENT = b"verdicts a script can trust\n"
OTHER = b"an older build of the same file\n"  # what a tampered file holds


def tool(folder, *cmd):
    """Standard output of a peer tool run in `folder`; the case is skipped when the tool is missing
    or does not know the option."""
    if not shutil.which(cmd[0]):
        pytest.skip(f"{cmd[0]} not installed")
    proc = subprocess.run(cmd, cwd=folder, capture_output=True)
    if proc.returncode != 0:
        pytest.skip(f"{' '.join(cmd)} not supported here: {proc.stderr.decode(errors='replace').strip()}")
    return proc.stdout


def verdict_line(line):
    """A verdict line as qln writes it: its name as it is, or, where it holds a line break, the line
    in GNU's escaped form, as sha256sum -c writes it."""
    if "\n" not in line and "\r" not in line:
        return line
    return "\\" + line.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r")


# ---------------------------------------------------------------------------------------------
# Lists written by the peer tools. Each writer gets the folder (holding the target and, for some,
# old/data.bin with other content) and returns the list's bytes. The tampered target holds what
# old/data.bin holds, so a list line for old/data.bin taken for the target would pass it.

def in_old_folder(folder):
    (folder / "old").mkdir()
    (folder / "old" / "data.bin").write_bytes(OTHER)


def windows_made(listing):
    return listing.replace(b"/", b"\\")


PEER_LISTS = [
    # id, list file, writer, target as typed, runs under Wine
    ("rhash-bsd-crc32", "CHECKSUMS", lambda f: tool(f, "rhash", "--bsd", "--crc32", "data.bin"), "data.bin", True),
    ("rhash-bsd-crc32-in-crc", "data.bin.crc", lambda f: tool(f, "rhash", "--bsd", "--crc32", "data.bin"),
     "data.bin", True),
    ("rhash-bsd-md5-padded", "checksums.txt", lambda f: tool(f, "rhash", "--bsd", "--md5", "data.bin"),
     "data.bin", True),
    ("rhash-bsd-sha3", "CHECKSUMS", lambda f: tool(f, "rhash", "--bsd", "--sha3-256", "data.bin"), "data.bin", True),
    ("rhash-bsd-several", "CHECKSUMS",
     lambda f: tool(f, "rhash", "--bsd", "--crc32", "--md5", "--blake2s", "--whirlpool", "data.bin"), "data.bin", True),
    ("b2sum-tag", "CHECKSUMS", lambda f: tool(f, "b2sum", "--tag", "data.bin"), "data.bin", True),
    ("cksum-sha3-tag", "checksums", lambda f: tool(f, "cksum", "-a", "sha3", "--tag", "data.bin"), "data.bin", True),
    ("cksum-sm3-tag", "checksums", lambda f: tool(f, "cksum", "-a", "sm3", "--tag", "data.bin"), "data.bin", True),
    ("sha256sum-folder-parts", "SHA256SUMS",
     lambda f: (in_old_folder(f), tool(f, "sha256sum", "old/data.bin", "data.bin"))[1], "data.bin", True),
    ("sha256sum-dot-slash", "SHA256SUMS",
     lambda f: (in_old_folder(f), tool(f, "sha256sum", "old/data.bin", "./data.bin"))[1], "data.bin", True),
    ("sha256sum-tag-folder-parts", "sha256sums.txt",
     lambda f: (in_old_folder(f), tool(f, "sha256sum", "--tag", "old/data.bin", "data.bin"))[1], "data.bin", True),
    ("sha256sum-windows-made", "SHA256SUMS",
     lambda f: windows_made((in_old_folder(f), tool(f, "sha256sum", "old/data.bin", "data.bin"))[1]), "data.bin",
     True),
    # coreutils escapes names holding a backslash or a line break; only POSIX names hold them.
    ("sha256sum-escaped-backslash", "SHA256SUMS", lambda f: tool(f, "sha256sum", "back\\slash.bin"),
     "./back\\slash.bin", False),
    ("md5sum-escaped-line-feed", "MD5SUMS", lambda f: tool(f, "md5sum", "line\nfeed.bin"), "./line\nfeed.bin", False),
]


@pytest.mark.parametrize("case", PEER_LISTS, ids=[c[0] for c in PEER_LISTS])
@pytest.mark.parametrize("tamper", [False, True], ids=["intact", "tampered"])
def test_peer_lists(tmp_path, case, tamper):
    _, list_name, writer, target, under_wine = case
    if RUNNER == "wine" and not under_wine:
        pytest.skip("Windows names cannot hold a backslash or a line break")
    path = tmp_path / target
    path.write_bytes(CONTENT)
    (tmp_path / list_name).write_bytes(writer(tmp_path))
    if tamper:
        path.write_bytes(OTHER)
    r = run_qln("--verify", "-a", "crc32", target, cwd=tmp_path)
    verdicts = [line for line in r.text.splitlines()
                if line.removeprefix("\\").startswith(("OK: ", "MISMATCH: ", "NO CHECKSUM"))]
    assert verdicts == [verdict_line(f"{'MISMATCH' if tamper else 'OK'}: {target} ({list_name})")], r
    assert r.status == (2 if tamper else 0), r
    assert r.err == b"", r


# ---------------------------------------------------------------------------------------------
# Whole runs: what qln prints and returns for one situation each.

def own_lists_in_crowded_folder(folder):
    names = [f"f{i:03d}.dat" for i in range(100)]
    for i, name in enumerate(names):
        (folder / name).write_bytes(CONTENT + bytes([i]))
        (folder / f"{name}.sha256").write_bytes(tool(folder, "sha256sum", name))
    (folder / "f057.dat").write_bytes(OTHER)
    return names


def unreadable_list(folder, name):
    """A checksum file that is there but fails to read: a link to the reading process's own memory,
    whose first page is never mapped (root may open it, but reading it fails; Wine says the same
    through the link)."""
    os.symlink("/proc/self/mem", folder / name)


# The platform's text for the read failure: "Input/output error" on Linux, Wine's own under Wine.
REASON = re.compile(rb"[^\n:]+")


def one_list_for_many_files(folder):
    names = [f"part{i:04d}.dat" for i in range(400)]
    for i, name in enumerate(names):
        (folder / name).write_bytes(b"%d" % i)
    (folder / "SHA256SUMS").write_bytes(tool(folder, "sha256sum", *names))
    (folder / "part0321.dat").write_bytes(b"changed")
    return names


def writes(folder, name, data):
    (folder / name).write_bytes(data)


def with_good_list(folder):
    (folder / "data.bin.sha256").write_bytes(tool(folder, "sha256sum", "data.bin"))
    return ["data.bin"]


def openssl_value(folder, *options):
    """The digest part of `openssl dgst OPTIONS data.bin`."""
    return tool(folder, "openssl", "dgst", *options, "data.bin").decode().strip().split("= ", 1)[1]


def json_document(r):
    assert len(json.loads(r.out)) == 1, r


def csv_table(r):
    rows = list(csv.reader(io.StringIO(r.out.decode())))
    assert rows[0] == ["file", "size", "algorithm", "hash"] and all(len(row) == 4 for row in rows), r


# id, what the folder holds (returns the names to check, data.bin when None), further options,
# status, lines on standard output (in order among the verdict lines), standard error (bytes, or a
# list of bytes and patterns), a check of the whole output
RUNS = [
    # 3. a file's own checksum files are always read
    ("own-lists-beyond-sixty", own_lists_in_crowded_folder, ["-q"], 2, [], b"", None),
    ("own-lists-beyond-sixty-lines", own_lists_in_crowded_folder, [], 2,
     [f"{'MISMATCH' if i == 57 else 'OK'}: f{i:03d}.dat (f{i:03d}.dat.sha256)" for i in range(100)], b"", None),
    # 4. nothing verified is not success; an unreadable list is said
    ("nothing-verified", None, [], 1, ["NO CHECKSUM FILE: data.bin"], b"no file was verified\n", None),
    ("nothing-verified-quiet", None, ["-q"], 1, [], b"no file was verified\n", None),
    ("nothing-verified-compare-mismatch", None, ["-c", "0" * 8], 2,
     ["MISMATCH: data.bin", "NO CHECKSUM FILE: data.bin"], b"no file was verified\n", None),
    ("one-of-two-verified", lambda f: (with_good_list(f), (f / "other.bin").write_bytes(b"x"), ["data.bin", "other.bin"])[2],
     [], 0, ["OK: data.bin (data.bin.sha256)", "NO CHECKSUM FILE: other.bin"], b"", None),
    ("unreadable-list-beside-a-good-one", lambda f: (with_good_list(f), unreadable_list(f, "data.bin.md5"))[0],
     [], 0, ["OK: data.bin (data.bin.sha256)"], [b"data.bin.md5: ", REASON, b"\n"], None),
    ("unreadable-list-only", lambda f: unreadable_list(f, "SHA256SUMS"), ["-q"], 1, [],
     [b"SHA256SUMS: ", REASON, b"\nno file was verified\n"], None),
    ("unreadable-list-said-once", lambda f: (unreadable_list(f, "MD5SUMS"), (f / "b.bin").write_bytes(b"b"),
                                             ["data.bin", "b.bin", "data.bin"])[2],
     ["-q"], 1, [], [b"MD5SUMS: ", REASON, b"\nno file was verified\n"], None),
    # 5. with a key, -c answers to the HMAC results only
    ("hmac-key-plain-digest", with_good_list, ["-a", "md5", "--hmac", "key", "-c", "=-md5"], 2,
     ["MISMATCH: data.bin", "OK: data.bin (data.bin.sha256)"], b"", None),
    ("hmac-key-hmac-digest", with_good_list, ["-a", "md5", "--hmac", "key", "-c", "=-md5 -hmac key"], 0,
     ["OK: data.bin", "OK: data.bin (data.bin.sha256)"], b"", None),
    ("no-key-plain-digest", with_good_list, ["-a", "md5", "-c", "=-md5"], 0,
     ["OK: data.bin", "OK: data.bin (data.bin.sha256)"], b"", None),
    # 6. byte groups
    ("byte-groups-openssl-c", with_good_list, ["-a", "md5", "-c", "=-md5 -c"], 0,
     ["OK: data.bin", "OK: data.bin (data.bin.sha256)"], b"", None),
    ("byte-groups-fingerprint", with_good_list, ["-a", "sha2-256", "-c", "=-sha256 -c upper blanks"], 0,
     ["OK: data.bin", "OK: data.bin (data.bin.sha256)"], b"", None),
    ("byte-groups-other-file", with_good_list, ["-a", "md5", "-c", "=-md5 -c other"], 2,
     ["MISMATCH: data.bin", "OK: data.bin (data.bin.sha256)"], b"", None),
    # 7. documents stay documents; the verdicts go to standard error
    ("json-document", with_good_list, ["-f", "json", "-c", "=-sha256"], 0, [],
     b"OK: data.bin\nOK: data.bin (data.bin.sha256)\n", json_document),
    ("json-nothing-verified", None, ["-f", "json"], 1, [], b"NO CHECKSUM FILE: data.bin\nno file was verified\n",
     json_document),
    ("csv-table", with_good_list, ["-f", "csv"], 0, [], b"OK: data.bin (data.bin.sha256)\n", csv_table),
    ("sum-keeps-its-lines", with_good_list, ["-f", "sum", "-a", "md5"], 0, ["OK: data.bin (data.bin.sha256)"], b"",
     None),
    # 8. one list read once for many files
    ("one-list-many-files", one_list_for_many_files, [], 2,
     [f"{'MISMATCH' if i == 321 else 'OK'}: part{i:04d}.dat (SHA256SUMS)" for i in range(400)], b"", None),
    # 9. a line judges only the file it names from its list's folder, in the name's letter case
    # where the file system keeps it; a checksum file passed over is named, with why
    ("a-line-for-another-folder",
     lambda f: (in_old_folder(f), writes(f, "SHA256SUMS", tool(f, "sha256sum", "old/data.bin")), ["data.bin"])[2],
     [], 1, ["NO CHECKSUM FILE: data.bin"], b"no file was verified\n", None),
    ("a-line-for-another-folder-and-this", lambda f: (in_old_folder(f), writes(
        f, "SHA256SUMS", tool(f, "sha256sum", "old/data.bin", "data.bin", "old/data.bin")), ["data.bin"])[2],
     [], 0, ["OK: data.bin (SHA256SUMS)"], b"", None),
    ("a-tag-of-an-algorithm-qln-does-not-compute",
     lambda f: writes(f, "CHECKSUMS", tool(f, "cksum", "-a", "blake2b", "-l", "256", "--tag", "data.bin")), [], 1,
     ["NO CHECKSUM FILE: data.bin"],
     b"qln: CHECKSUMS: the line for data.bin uses BLAKE2b-256, which qln does not compute\nno file was verified\n",
     None),
    ("a-hash-too-short-for-its-tag",
     lambda f: writes(f, "checksums.txt", b"SHA384 (data.bin) = " + tool(f, "sha256sum", "data.bin")[:64] + b"\n"),
     [], 1, ["NO CHECKSUM FILE: data.bin"],
     b"qln: checksums.txt: the line for data.bin is improperly formatted\nno file was verified\n", None),
    ("the-own-list-names-another-file",
     lambda f: (writes(f, "other.bin", OTHER), writes(f, "data.bin.sha256", tool(f, "sha256sum", "other.bin")),
                ["data.bin"])[2], [], 1, ["NO CHECKSUM FILE: data.bin"],
     b"qln: data.bin.sha256: passed over, as it names other.bin, not data.bin\nno file was verified\n", None),
    ("the-own-list-holds-nothing-usable", lambda f: writes(f, "data.bin.md5", b"to be filled in\n"), [], 1,
     ["NO CHECKSUM FILE: data.bin"],
     b"qln: data.bin.md5: passed over, as it holds no usable checksum line\nno file was verified\n", None),
    ("a-list-too-large-said-once",
     lambda f: (writes(f, "SHA256SUMS", tool(f, "sha256sum", "data.bin") * 60000), writes(f, "b.bin", b"b"),
                ["data.bin", "b.bin"])[2], [], 1, ["NO CHECKSUM FILE: data.bin", "NO CHECKSUM FILE: b.bin"],
     b"qln: SHA256SUMS: passed over, as it is larger than 4 MiB\nno file was verified\n", None),
    ("passed-over-quiet", lambda f: writes(f, "data.bin.md5", b"to be filled in\n"), ["-q"], 1, [],
     b"no file was verified\n", None),
]

if RUNNER == "native":
    RUNS += [
        # On POSIX A.BIN is another file, and a list naming only it says nothing of data.bin.
        ("letter-case-tells-files-apart",
         lambda f: (writes(f, "DATA.BIN", OTHER), writes(f, "MD5SUMS", tool(f, "md5sum", "DATA.BIN")),
                    writes(f, "DATA.BIN.sha256", tool(f, "sha256sum", "DATA.BIN")), ["data.bin", "DATA.BIN"])[3],
         [], 0, ["NO CHECKSUM FILE: data.bin", "OK: DATA.BIN (MD5SUMS)", "OK: DATA.BIN (DATA.BIN.sha256)"], b"", None),
    ]


def resolve_compare_value(folder, args):
    """'=OPTIONS' stands for what `openssl dgst OPTIONS data.bin` prints; of the words, 'upper' and
    'blanks' turn 'ab:cd' into 'AB CD', and 'other' takes the digest of other content."""
    out = list(args)
    for i, a in enumerate(out):
        if a.startswith("="):
            words = a[1:].split()
            other = "other" in words
            if other:
                (folder / "data.bin").write_bytes(OTHER)
            value = openssl_value(folder, *[w for w in words if w not in ("other", "upper", "blanks")])
            if other:
                (folder / "data.bin").write_bytes(CONTENT)
            if "upper" in words:
                value = value.upper()
            if "blanks" in words:
                value = value.replace(":", " ")
            out[i] = value
    return out


@pytest.mark.parametrize("case", RUNS, ids=[c[0] for c in RUNS])
def test_runs(tmp_path, case):
    _, build, options, status, out_lines, err, check = case
    (tmp_path / "data.bin").write_bytes(CONTENT)
    names = (build(tmp_path) if build else None) or ["data.bin"]
    r = run_qln("--verify", "-a", "crc32", *resolve_compare_value(tmp_path, options), *names, cwd=tmp_path)
    assert r.status == status, r
    if isinstance(err, bytes):
        assert r.err == err, r
    else:
        pattern = b"".join(p.pattern if isinstance(p, re.Pattern) else re.escape(p) for p in err)
        assert re.fullmatch(pattern, r.err), r
    verdicts = [line for line in r.text.splitlines() if line.startswith(("OK: ", "MISMATCH: ", "NO CHECKSUM"))]
    assert verdicts == out_lines, r
    if check:
        check(r)
