"""Bytes that must arrive exactly: names that are not UTF-8 (Linux), HMAC keys, names with
backslashes and line breaks in checksum lines, output that cannot be written, and the write probe
in the program's folder that must never harm a file that is already there."""
import hashlib
import hmac
import json
import os
import shutil
import subprocess

import pytest

from conftest import BIN, RUNNER, host_path, run_qln

ABC_MD5 = "900150983cd24fb0d6963f7d28e17f72"

native_only = pytest.mark.skipif(RUNNER != "native", reason="POSIX names are bytes only natively")


def qln_bytes(*args, cwd=None, **popen):
    """Runs qln with arguments given as bytes (names that are not UTF-8 included)."""
    exe = str(BIN).encode()
    cmd = ([b"wine", exe] if RUNNER == "wine" else [exe]) + [a if isinstance(a, bytes) else str(a).encode()
                                                           for a in args]
    env = dict(os.environ, LC_ALL="C.UTF-8")
    popen.setdefault("stdout", subprocess.PIPE)
    return subprocess.run(cmd, cwd=cwd, env=env, stderr=subprocess.PIPE, timeout=600, **popen)


@pytest.fixture
def files_abc(tmp_path):
    path = tmp_path / "abc.txt"
    path.write_bytes(b"abc")
    return path


@native_only
def test_names_that_are_not_utf8(tmp_path):
    """A Latin-1 name is hashed as md5sum hashes it and written as its own bytes everywhere: in the
    sum format (md5sum -c finds the file), in headers, verdicts and errors, in CSV, and in JSON as
    the escapes Python's surrogateescape reads back."""
    folder = bytes(tmp_path)
    name = b"l\xe9 caf\xe9.txt"
    path = folder + b"/" + name
    with open(path, "wb") as f:
        f.write(b"abc")

    r = qln_bytes("-f", "sum", "-a", "md5", name, cwd=tmp_path)
    assert (r.returncode, r.stdout) == (0, ABC_MD5.encode() + b" *" + name + b"\n"), r
    (tmp_path / "list.md5").write_bytes(r.stdout)
    assert subprocess.run(["md5sum", "-c", "--quiet", "list.md5"], cwd=tmp_path).returncode == 0

    r = qln_bytes("-a", "md5", path, path + b".missing")
    assert r.returncode == 1, r
    assert r.stdout == b"File: " + path + b"\nMD5: " + ABC_MD5.encode() + b"\n\n"
    assert r.stderr.startswith(path + b".missing: No such file or directory\n")

    r = qln_bytes("-f", "json", "-a", "md5", path)
    assert os.fsencode(json.loads(r.stdout.decode("utf-8"))[0]["file"]) == path
    assert b'l\\udce9 caf\\udce9.txt' in r.stdout  # valid UTF-8, the bytes escaped
    r = qln_bytes("-f", "csv", "-a", "md5", path)
    assert r.stdout == b"file,size,algorithm,hash\r\n" + path + b",3,MD5," + ABC_MD5.encode() + b"\r\n"

    # --verify finds a checksum file whose name is not UTF-8 either, beside the file and by a bare
    # name, and reads back the sum list written above (in folder-listing order).
    with open(path + b".md5", "wb") as f:
        f.write(ABC_MD5.encode() + b"\n")
    r = qln_bytes("--verify", "-a", "md5", path)
    assert sorted(r.stdout.splitlines()[-2:]) == sorted([b"OK: " + path + b" (" + name + b".md5)",
                                                         b"OK: " + path + b" (list.md5)"]), r
    r = qln_bytes("--verify", "-a", "md5", name, cwd=tmp_path)
    lines = r.stdout.splitlines()
    assert (r.returncode, lines[0]) == (0, b"MD5: " + ABC_MD5.encode()), r
    assert sorted(lines[1:]) == sorted([b"OK: " + name + b" (" + name + b".md5)", b"OK: " + name + b" (list.md5)"]), r


@native_only
def test_names_that_differ_only_where_utf8_cannot_say_stay_two(tmp_path):
    """l\xe9 and l\xe8 (two Latin-1 names) and their UTF-8 look-alike: three files, three names in
    every form, each read back to its own bytes from JSON; their verdicts tell which one failed."""
    names = [b"l\xe9", b"l\xe8", "l\u00e9".encode()]
    for i, name in enumerate(names):
        with open(bytes(tmp_path) + b"/" + name, "wb") as f:
            f.write(b"%d" % i)
    listing = subprocess.run(["md5sum", *names], cwd=tmp_path, capture_output=True, check=True).stdout
    (tmp_path / "MD5SUMS").write_bytes(listing)
    with open(bytes(tmp_path) + b"/" + names[1], "wb") as f:
        f.write(b"changed")
    r = qln_bytes("--check", "MD5SUMS", cwd=tmp_path)
    assert r.stdout.splitlines() == [b"OK: " + names[0], b"MISMATCH: " + names[1], b"OK: " + names[2]], r
    r = qln_bytes("--check", "-f", "json", "MD5SUMS", cwd=tmp_path)
    assert [os.fsencode(row["file"]) for row in json.loads(r.stdout)] == names, r
    r = qln_bytes("-f", "json", "-a", "md5", *names, cwd=tmp_path)
    assert [os.fsencode(row["file"]) for row in json.loads(r.stdout)] == names, r
    r = qln_bytes("-f", "csv", "-a", "md5", *names, cwd=tmp_path)
    assert [line.split(b",")[0] for line in r.stdout.splitlines()[1:]] == names, r


@native_only
@pytest.mark.parametrize("tool", [["md5sum"], ["md5sum", "--tag"]])
def test_lists_that_are_not_utf8_verify_names_that_are_not_either(tmp_path, tool):
    """A list md5sum writes for names that are not UTF-8 is not UTF-8 either: --verify still finds
    each file in it, and a file named in UTF-8 beside them. A list made on Windows in cp1252 still
    names a UTF-8 file by its letters."""
    names = [b"l\xe9", b"caf\xc3\xa9.txt", b"x\xa0"]
    for name in names:
        with open(bytes(tmp_path) + b"/" + name, "wb") as f:
            f.write(b"abc")
    listing = subprocess.run([*tool, *names], cwd=tmp_path, capture_output=True, check=True).stdout
    (tmp_path / "MD5SUMS").write_bytes(listing)
    for name in names:
        r = qln_bytes("--verify", "-q", "-a", "md5", name, cwd=tmp_path)
        assert r.returncode == 0, (name, r)
        r = qln_bytes("--verify", "-a", "sha1", name, cwd=tmp_path)
        assert r.stdout.endswith(b"OK: " + name + b" (MD5SUMS)\n"), r

    (tmp_path / "MD5SUMS").write_bytes(ABC_MD5.encode() + b" *caf\xe9.txt\r\n")
    r = qln_bytes("--verify", "-a", "sha1", "caf\u00e9.txt", cwd=tmp_path)
    assert r.returncode == 0 and r.stdout.decode("utf-8").endswith("OK: caf\u00e9.txt (MD5SUMS)\n"), r


@native_only
@pytest.mark.parametrize("name", [b"back\\slash.txt", b"line\nfeed.txt", b"carriage\rreturn.txt", b"all\\\n\r.txt"])
def test_sum_lines_read_back_by_coreutils(tmp_path, name):
    """Backslash, line feed and carriage return are part of a Linux name: the sum line escapes them
    as coreutils does, and sha256sum -c finds the file again."""
    with open(bytes(tmp_path) + b"/" + name, "wb") as f:
        f.write(b"abc")
    r = qln_bytes("-f", "sum", "-a", "sha2-256", name, cwd=tmp_path)
    assert r.returncode == 0, r
    expected = subprocess.run(["sha256sum", "-b", name], cwd=tmp_path, capture_output=True, check=True).stdout
    assert r.stdout == expected
    (tmp_path / "SHA256SUMS").write_bytes(r.stdout)
    check = subprocess.run(["sha256sum", "-c", "SHA256SUMS"], cwd=tmp_path, capture_output=True)
    assert check.returncode == 0, check


@native_only
def test_control_characters_in_names_are_kept_and_never_reach_a_terminal(tmp_path):
    """A name's control characters are part of it, and output to a file or a pipe keeps them, so
    that two names stay two; a name's line break is escaped as sha256sum escapes it, so that no name
    prints a line of its own. A terminal is given '?' for them: a name can neither colour it nor
    rewrite it."""
    import pty
    evil = "red\x1b[31m\u009b.txt"
    (tmp_path / evil).write_bytes(b"abc")
    r = run_qln("-a", "md5", evil, "gone\nOK: fine", cwd=tmp_path)
    assert r.status == 1
    assert r.text == f"File: {evil}\nMD5: {ABC_MD5}\n\n"
    assert r.err.decode().startswith("\\gone\\nOK: fine: ") and r.err.count(b"\n") == 1

    leader, follower = pty.openpty()
    try:
        proc = subprocess.run([str(BIN), "-a", "md5", evil, "gone\nOK: fine"], cwd=tmp_path, stdout=follower,
                              stderr=follower, env=dict(os.environ, LC_ALL="C.UTF-8"), timeout=600)
        os.close(follower)
        follower = None
        seen = b""
        while True:
            try:
                chunk = os.read(leader, 4096)
            except OSError:
                break
            if not chunk:
                break
            seen += chunk
    finally:
        os.close(leader)
        if follower is not None:
            os.close(follower)
    assert proc.returncode == 1
    assert b"\x1b" not in seen and "\u009b".encode() not in seen, seen
    assert "File: red?[31m?.txt".encode() in seen and b"\\gone\\nOK: fine: " in seen, seen


@pytest.mark.parametrize("key", [b"\xff", b"\xfe", b"k\xe9y", "cl\u00e9 \U0001F511".encode(), b"plain key"])
def test_hmac_key_is_the_arguments_bytes(files_abc, key):
    """On Linux the key is the argument's bytes, as openssl takes them; under Windows it is the UTF-8
    form of the typed text, so only keys that are UTF-8 can be typed there."""
    try:
        key.decode("utf-8")
    except UnicodeDecodeError:
        if RUNNER != "native":
            pytest.skip("a Windows command line holds text, not bytes")
    r = qln_bytes("-f", "sum", "-a", "sha2-256", "--hmac", key, host_path(files_abc))
    assert r.returncode == 0, r
    line = r.stdout.decode("utf-8").splitlines()[-1]
    expected = hmac.new(key, b"abc", hashlib.sha256).hexdigest()
    assert line == f"{expected} *{host_path(files_abc)}  (HMAC-SHA2 256)"
    if shutil.which("openssl") and RUNNER == "native":
        ssl = subprocess.run([b"openssl", b"dgst", b"-sha256", b"-hmac", key, str(files_abc).encode()],
                             capture_output=True, check=True).stdout
        assert ssl.strip().endswith(expected.encode())


@pytest.mark.parametrize("how", ["/dev/full", "closed"])
def test_output_that_cannot_be_written_is_an_error(files_abc, how):
    """As sha256sum does: a full disk or a closed standard output is reported and exits 1, so a
    checksum list cut short never passes for a whole one."""
    if how == "/dev/full":
        with open("/dev/full", "wb") as full:
            r = qln_bytes("-f", "sum", "-a", "md5", host_path(files_abc), stdout=full)
    else:
        r = qln_bytes("-f", "sum", "-a", "md5", host_path(files_abc), stdout=subprocess.DEVNULL,
                      preexec_fn=lambda: os.close(1))
    assert r.returncode == 1, r
    lines = r.stderr.decode("utf-8").splitlines()
    assert len(lines) == 1 and lines[0].startswith("qln: write error: ") and len(lines[0]) > 18, r
    # Nothing to write, nothing to fail: quiet mode with a closed output is fine.
    r = qln_bytes("-q", "-a", "md5", host_path(files_abc), stdout=subprocess.DEVNULL, preexec_fn=lambda: os.close(1))
    assert (r.returncode, r.stderr) == (0, b""), r


def private_copy(tmp_path):
    folder = tmp_path / "app"
    folder.mkdir()
    exe = folder / BIN.name
    shutil.copy2(BIN, exe)
    return exe


@pytest.mark.parametrize("planted", ["link to a victim", "a file of that name", "a dangling link"])
def test_write_probe_never_touches_an_existing_file(tmp_path, files_abc, planted):
    """Without a settings file qln tests whether its own folder is writable. Whatever someone put
    there under the name the probe once had stays as it was, and the probe leaves nothing behind."""
    exe = private_copy(tmp_path)
    victim = tmp_path / "victim.txt"
    victim.write_bytes(b"precious contents\n")
    spot = exe.parent / "qln_write_test.tmp"
    if planted == "link to a victim":
        spot.symlink_to(victim)
    elif planted == "a dangling link":
        spot.symlink_to(tmp_path / "nowhere")
    else:
        spot.write_bytes(b"planted\n")
    before = sorted(p.name for p in exe.parent.iterdir())

    r = run_qln("-a", "md5", host_path(files_abc), bin_path=exe)
    assert (r.status, r.text) == (0, f"MD5: {ABC_MD5}\n"), r
    assert victim.read_bytes() == b"precious contents\n"
    assert not (tmp_path / "nowhere").exists()
    if planted == "a file of that name":
        assert spot.read_bytes() == b"planted\n"
    assert sorted(p.name for p in exe.parent.iterdir()) == before


@native_only
def test_settings_file_over_the_size_cap_is_named_once(tmp_path, files_abc):
    """A settings file too large to read is ignored with one warning, not silently."""
    exe = private_copy(tmp_path)
    ini = exe.parent / "Quillon.ini"
    with open(ini, "wb") as f:
        f.write(b"[Display]\nUppercase=1\n")
        f.write(b";" * (16 << 20) + b"\n")
    r = run_qln("-a", "md5", host_path(files_abc), bin_path=exe)
    assert (r.status, r.text) == (0, f"MD5: {ABC_MD5}\n"), r  # the defaults: lower case
    lines = r.err.decode("utf-8").splitlines()
    assert len(lines) == 1 and lines[0].startswith("qln: warning: ") and str(ini) in lines[0], r
    ini.write_bytes(b"[Display]\nUppercase=1\n")
    r = run_qln("-a", "md5", host_path(files_abc), bin_path=exe)
    assert (r.status, r.text, r.err) == (0, f"MD5: {ABC_MD5.upper()}\n", b""), r
