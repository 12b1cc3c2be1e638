"""qln against what users throw at it: checksum lists from coreutils and rhash in every awkward
encoding and layout (judged against the tools' own checkers), names outside the Basic
Multilingual Plane, and files that change while they are being hashed."""
import hashlib
import os
import pathlib
import random
import re
import shutil
import subprocess
import threading

import pytest

from conftest import RUNNER, host_path, run_qln

# Name of the checked file in each case: blanks, parentheses, non-ASCII and non-BMP characters.
NAMES = ["data.bin", "my file (1).bin", "\u00e9t\u00e9 \u65e5\u672c.bin", "\U0001F600 \U0001D11E.bin"]

# (list file name, command writing it, checker command reading it back)
TOOLS = {
    "sha256sum": ("SHA256SUMS", ["sha256sum"], ["sha256sum", "-c"]),
    "sha256tag": ("CHECKSUMS.txt", ["sha256sum", "--tag"], ["sha256sum", "-c"]),
    "md5-binary": ("MD5SUMS", ["md5sum", "-b"], ["md5sum", "-c"]),
    "sfv": ("files.sfv", ["rhash", "--sfv"], ["rhash", "-c"]),
}

# How the list is dressed up after the tool wrote it; the checkers judge the plain version.
TRANSFORMS = ["plain", "crlf+bom", "utf16+crlf", "upper+comments", "backslash+utf16"]


def dress(listing, how, tool):
    text = listing.decode("utf-8")
    lines = text.splitlines()
    if "upper" in how:
        if tool == "sfv":
            lines = [l if not l or l.startswith(";") else l[:l.rindex(" ")] + l[l.rindex(" "):].upper() for l in lines]
        elif tool == "sha256tag":
            lines = [re.sub(r"= ([0-9a-f]+)$", lambda m: "= " + m.group(1).upper(), l) for l in lines]
        else:
            lines = [l[:l.index(" ")].upper() + l[l.index(" "):] for l in lines]
    if "comments" in how:
        lines = ["# written by hand", ""] + lines + ["; the end", "   "]
    if "backslash" in how:  # names from the list's folder, as Windows writes them
        if tool == "sfv":
            lines = [l if not l or l.startswith(";") else ".\\" + l for l in lines]
        elif tool == "sha256tag":
            lines = [l.replace(" (", " (sub\\..\\", 1) for l in lines]
        else:
            lines = [re.sub(r"^([0-9a-fA-F]+) ([ *])", r"\1 \2.\\", l) for l in lines]
    newline = "\r\n" if "crlf" in how else "\n"
    text = newline.join(lines) + newline
    if "utf16" in how:
        return b"\xff\xfe" + text.encode("utf-16-le")
    if "bom" in how:
        return b"\xef\xbb\xbf" + text.encode("utf-8")
    return text.encode("utf-8")


def checker_says_ok(cmd, folder, list_name, name):
    """The verdict of the tool's own checker for `name`, from the plain list."""
    proc = subprocess.run(cmd + [list_name], cwd=folder, capture_output=True)
    for line in proc.stdout.decode("utf-8", "replace").splitlines():
        m = re.match(r"^(.*?):? +(OK|FAILED|ERR)\b", line.strip())
        if m and m.group(1).rstrip(":") == name:
            return m.group(2) == "OK"
    raise AssertionError(f"{cmd} said nothing about {name!r}: {proc.stdout!r} {proc.stderr!r}")


def test_verify_agrees_with_the_tools_own_checkers(tmp_path):
    for tool, (_, write_cmd, check_cmd) in TOOLS.items():
        if not shutil.which(write_cmd[0]):
            pytest.skip(f"{write_cmd[0]} not installed")
    rng = random.Random(1234)
    cases = []  # (path of the checked file, list name, tool's verdict)
    n = 0
    for tool, (list_name, write_cmd, check_cmd) in TOOLS.items():
        for how in TRANSFORMS:
            for tamper in (False, True):
                folder = tmp_path / f"case{n}"
                n += 1
                folder.mkdir()
                name = NAMES[n % len(NAMES)]
                content = rng.randbytes(rng.choice([0, 1, 4096, 70000]))
                (folder / name).write_bytes(content)
                (folder / "other.bin").write_bytes(b"other")
                listing = subprocess.run(write_cmd + ["other.bin", name], cwd=folder, capture_output=True,
                                         check=True).stdout
                if tamper:
                    (folder / name).write_bytes(content + b"!")
                (folder / list_name).write_bytes(listing)
                says_ok = checker_says_ok(check_cmd, folder, list_name, name)
                assert says_ok != tamper, (tool, how)
                (folder / list_name).write_bytes(dress(listing, how, tool))
                cases.append((folder / name, list_name, says_ok, f"{tool}/{how}/{'tampered' if tamper else 'intact'}"))

    r = run_qln("--verify", "-a", "crc32", *[host_path(c[0]) for c in cases])
    lines = r.text.splitlines()
    for path, list_name, says_ok, what in cases:
        verdict = f"{'OK' if says_ok else 'MISMATCH'}: {host_path(path)} ({list_name})"
        assert verdict in lines, (what, r)
    assert r.status == 2, r


def test_names_outside_the_basic_plane(tmp_path):
    """File names with characters beyond U+FFFF, in UTF-8 and UTF-16 lists and in the sum output."""
    name = "\U0001F600\U00020000 \U0001D11E.bin"
    data = b"non-BMP name\n"
    (tmp_path / name).write_bytes(data)
    md5 = hashlib.md5(data).hexdigest()
    sha256 = hashlib.sha256(data).hexdigest()
    (tmp_path / (name + ".md5")).write_bytes(f"{md5} *{name}\n".encode())
    # On Windows ASCII case does not tell names apart; elsewhere the list names the file exactly.
    listed = name.upper() if RUNNER == "wine" else name
    (tmp_path / "SHA256SUMS").write_bytes(b"\xff\xfe" + f"{sha256}  {listed}\r\n".encode("utf-16-le"))
    other = tmp_path / "\U0001F601.bin"  # differs from the first name only beyond the plane
    other.write_bytes(b"other")

    r = run_qln("--verify", "-a", "md5", "-f", "sum", host_path(tmp_path / name), host_path(other))
    lines = r.text.splitlines()
    assert f"{md5} *{host_path(tmp_path / name)}  (MD5)" in lines, r
    assert f"OK: {host_path(tmp_path / name)} ({name}.md5)" in lines, r
    assert f"OK: {host_path(tmp_path / name)} (SHA256SUMS)" in lines, r
    assert f"NO CHECKSUM FILE: {host_path(other)}" in lines, r
    assert r.status == 0, r


def churn(path, stop, sizes):
    """Grows, shrinks and truncates the file until told to stop."""
    rng = random.Random(7)
    with open(path, "r+b") as f:
        while not stop.is_set():
            size = rng.choice(sizes)
            f.truncate(size)
            if size:
                f.seek(rng.randrange(size))
                f.write(os.urandom(4096))
                f.flush()


def test_files_changing_while_hashed(tmp_path):
    path = tmp_path / "moving.bin"
    original = os.urandom(6 * 1024 * 1024)
    path.write_bytes(original)
    md5 = hashlib.md5(original).hexdigest()
    (tmp_path / "moving.bin.md5").write_text(f"{md5}  moving.bin\n")

    stop = threading.Event()
    worker = threading.Thread(target=churn, args=(path, stop, [0, 1, 1 << 20, 5 << 20, 24 << 20]))
    worker.start()
    try:
        # One call hashes the same moving file many times over, with and without helper threads.
        r = run_qln("--verify", "-a", "md5,sha1,crc32b,blake3", "-f", "sum", *[host_path(path)] * 8)
    finally:
        stop.set()
        worker.join()
    assert r.status in (0, 1, 2), r
    # When every one of them changed while it was read, --verify ends by saying no file was verified.
    errors = [l for l in r.err.decode("utf-8", "replace").splitlines() if l != "no file was verified"]
    for line in errors:
        assert line.startswith(f"{host_path(path)}: ") and len(line) > len(host_path(path)) + 2, r
    out = r.text.splitlines()
    printed_md5 = [l.split(" ", 1)[0] for l in out if l.endswith("(MD5)")]
    verdicts = [l for l in out if l.startswith(("OK: ", "MISMATCH: "))]
    # Every file either failed with a message or was hashed and judged.
    assert len(printed_md5) + len(errors) == 8, r
    assert len(verdicts) == len(printed_md5), r
    # "OK" only where the digest printed for that run is the one the list holds.
    for digest, verdict in zip(printed_md5, verdicts):
        assert verdict.startswith("OK: ") == (digest == md5), (digest, verdict)


def test_names_with_line_breaks_cannot_forge_a_verdict(tmp_path):
    """A file named so that its verdict line would carry a second line reading "OK: ..." (only
    Linux allows line breaks in names)."""
    if os.name != "posix" or host_path("/x") != "/x":
        pytest.skip("Windows names cannot hold line breaks")
    name = "evil.bin\nOK: evil.bin\r"
    (tmp_path / name).write_bytes(b"what is really there")
    (tmp_path / (name + ".md5")).write_bytes(b"00112233445566778899aabbccddeeff\n")  # a bare hash: this file is its own list
    r = run_qln("--verify", "-c", "0" * 32, "-a", "md5", name, cwd=tmp_path)
    lines = r.text.splitlines()
    assert not any(line.startswith("OK: ") for line in lines), r
    # The lines are escaped as sha256sum -c escapes them: one line each, starting with "\\".
    assert "\\MISMATCH: evil.bin\\nOK: evil.bin\\r" in lines, r
    assert "\\MISMATCH: evil.bin\\nOK: evil.bin\\r (evil.bin\\nOK: evil.bin\\r.md5)" in lines, r
    assert r.status == 2, r


@pytest.fixture(scope="module")
def change_after_read(tmp_path_factory):
    """The preloaded stand-in for another program that changes a file right after qln's first read
    from it (tests/e2e/seams/change_after_read.c), built for the native qln."""
    if RUNNER != "native":
        pytest.skip("the writer is preloaded into a native qln; qln.exe's platform side is in the unit tests")
    compiler = shutil.which("cc") or shutil.which("gcc")
    if compiler is None:
        pytest.skip("no C compiler to build the writer with")
    library = tmp_path_factory.mktemp("seam") / "change_after_read.so"
    source = pathlib.Path(__file__).parent / "seams" / "change_after_read.c"
    subprocess.run([compiler, "-shared", "-fPIC", "-O2", "-o", str(library), str(source), "-ldl"], check=True)
    return library


# (what qln is asked, its size of file): the ways a run reads a file, each seen changing.
CHANGED_RUNS = [
    (["-a", "sha256"], 1000),  # a small file, read in one piece
    (["-a", "md5,sha1,crc32b", "-f", "sum"], 6 << 20),  # chunks shared among threads
    (["-a", "xxh64", "-f", "csv"], 6 << 20),  # a lone fast algorithm, in pieces on one thread
    (["-a", "blake3", "-f", "json"], 24 << 20),  # BLAKE3 by regions on every processor
]


@pytest.mark.parametrize("how", ["truncate", "append", "rewrite"])
@pytest.mark.parametrize("options,size", CHANGED_RUNS)
def test_a_file_changed_while_read_is_an_error(tmp_path, change_after_read, how, options, size):
    """A file whose size or time of last modification moves while qln reads it is reported, counted
    as an error (status 1) and given no digest, however it is read and whatever else is asked: no
    result, no compare or verify verdict, and ERROR in a checked list."""
    path = tmp_path / "g.bin"
    data = os.urandom(size)
    digest = hashlib.sha256(data).hexdigest()
    (tmp_path / "g.bin.sha256").write_text(f"{digest}  g.bin\n")
    (tmp_path / "SHA256SUMS").write_text(f"{digest}  g.bin\n")
    asan = os.environ.get("ASAN_OPTIONS", "")
    env = {"CHANGE_FILE": str(path), "CHANGE_HOW": how, "LD_PRELOAD": str(change_after_read),
           "ASAN_OPTIONS": (asan + ":" if asan else "") + "verify_asan_link_order=0"}
    for extra in ([], ["-c", digest], ["--verify"]):
        path.write_bytes(data)
        os.utime(path, (1_000_000_000, 1_000_000_000))  # so that a rewrite in place moves the time
        r = run_qln(*options, *extra, "g.bin", cwd=tmp_path, env=env)
        assert r.status == 1, r
        summary = "no file was verified\n" if extra == ["--verify"] else ""
        assert r.err.decode() == "g.bin: changed while it was read\n" + summary, r
        assert b"OK" not in r.out and b"MISMATCH" not in r.out and digest.encode() not in r.out, r
    path.write_bytes(data)
    os.utime(path, (1_000_000_000, 1_000_000_000))
    r = run_qln("--check", "SHA256SUMS", cwd=tmp_path, env=env)
    assert r.status == 1, r
    assert r.out.decode().startswith("ERROR: g.bin: changed while it was read\n"), r


def test_a_changed_file_among_many(tmp_path, change_after_read):
    """Among files hashed side by side, the one that changed is the error and the others are hashed
    as ever, in their order."""
    names = [f"f{i}.bin" for i in range(40)]
    for name in names:
        (tmp_path / name).write_bytes(os.urandom(5000))
    env = {"CHANGE_FILE": str(tmp_path / "f17.bin"), "CHANGE_HOW": "append", "LD_PRELOAD": str(change_after_read),
           "ASAN_OPTIONS": "verify_asan_link_order=0:" + os.environ.get("ASAN_OPTIONS", "")}
    r = run_qln("-a", "sha256", "-f", "sum", *names, cwd=tmp_path, env=env)
    assert r.status == 1, r
    assert r.err.decode() == "f17.bin: changed while it was read\n", r
    expected = "".join(f"{hashlib.sha256((tmp_path / n).read_bytes()).hexdigest()} *{n}\n"
                       for n in names if n != "f17.bin")
    assert r.text == expected, r
