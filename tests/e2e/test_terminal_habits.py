"""Standard input as '-', '--', -r folder walks, the progress line and familiar algorithm names."""
import json
import os
import shutil
import subprocess

import pytest

from conftest import RUNNER, HeldPipe, host_path, read_until, run_qln, start_qln

WINE = RUNNER == "wine"
SEP = "\\" if WINE else "/"


def oracle(tool, data, *args):
    """The hex digest `tool` prints for `data` on its standard input."""
    if shutil.which(tool) is None:
        pytest.skip(f"{tool} is not installed")
    out = subprocess.run([tool, *args], input=data, capture_output=True, check=True).stdout.decode()
    return out.split()[0].lower()


# Bytes a text-mode reader would change: CR LF pairs, Ctrl-Z, NUL; over two 2 MiB chunks.
STDIN_DATA = b"a\r\nb\x1a\x00c\n\r" * 600_000


def test_standard_input_in_every_format():
    sha = oracle("sha256sum", STDIN_DATA)
    r = run_qln("-a", "sha2-256", "-", input=STDIN_DATA)
    assert (r.status, r.text, r.err) == (0, f"SHA2 256: {sha}\n", b"")
    r = run_qln("-a", "sha2-256", "-f", "sum", "-", input=STDIN_DATA)
    assert (r.status, r.text) == (0, f"{sha} *-\n")
    r = run_qln("-a", "sha2-256", "-f", "csv", "-", input=STDIN_DATA)
    assert r.text.replace("\r\n", "\n") == f"file,size,algorithm,hash\n-,{len(STDIN_DATA)},SHA2 256,{sha}\n"
    r = run_qln("-a", "sha2-256", "-f", "json", "-", input=STDIN_DATA)
    doc = json.loads(r.text)
    assert doc == [{"file": "-", "size": len(STDIN_DATA), "hashes": {"SHA2 256": sha}}]


def test_standard_input_among_files_is_read_once(tmp_path):
    (tmp_path / "f").write_bytes(b"file")
    f = host_path(tmp_path / "f")
    md5_in, md5_f = oracle("md5sum", b"piped"), oracle("md5sum", b"file")
    r = run_qln("-a", "md5", "-f", "sum", f, "-", f, input=b"piped")
    assert (r.status, r.text) == (0, f"{md5_f} *{f}\n{md5_in} *-\n{md5_f} *{f}\n")
    r = run_qln("-a", "md5", "-f", "sum", "-", "-", input=b"piped")
    assert (r.status, r.text, r.err) == (1, f"{md5_in} *-\n", b"-: standard input was read already\n")
    r = run_qln("--verify", "-", input=b"piped")
    assert r.status == 1 and r.out == b""
    assert r.err.decode().splitlines() == ["-: standard input has no checksum file beside it", "no file was verified"]


def test_double_dash_ends_the_options(tmp_path):
    (tmp_path / "-n").write_bytes(b"abc")
    md5 = oracle("md5sum", b"abc")
    r = run_qln("-a", "md5", "-f", "sum", "-n", cwd=tmp_path)
    assert (r.status, r.out, r.err) == (1, b"", b"unknown option -n\n")
    r = run_qln("-a", "md5", "-f", "sum", "--", "-n", cwd=tmp_path)
    assert (r.status, r.text) == (0, f"{md5} *-n\n")
    # After "--" a lone "-" is still standard input, and an option is a file name.
    r = run_qln("-a", "md5", "-f", "sum", "--", "-", "-a", cwd=tmp_path, input=b"abc")
    assert r.status == 1 and r.text == f"{md5} *-\n" and r.err.startswith(b"-a: ")
    r = run_qln("--", cwd=tmp_path)
    assert r.status == 1 and r.out.startswith(b"Quillon ")


@pytest.fixture
def tree(tmp_path):
    """d/{C, a/{x, deep/y}, a.txt, b/z, empty/} plus, natively, a link to a file and a loop."""
    d = tmp_path / "d"
    for rel, data in [("C", b"upper"), ("a/x", b"x"), ("a/deep/y", b"y"), ("a.txt", b"t"), ("b/z", b"z")]:
        (d / rel).parent.mkdir(parents=True, exist_ok=True)
        (d / rel).write_bytes(data)
    (d / "empty").mkdir()
    if not WINE:
        os.symlink("../a.txt", d / "b" / "link")
        os.symlink("..", d / "a" / "loop")
        os.symlink("a", d / "folder-link")
    return tmp_path


def tree_names(sep):
    names = ["C", "a/deep/y", "a/x", "a.txt", "b/z"]
    if not WINE:
        names = ["C", "a/deep/y", "a/x", "a.txt", "b/link", "b/z"]
    return ["d" + sep + n.replace("/", sep) for n in names]


def test_recursive_walk_order_and_names(tree):
    r = run_qln("-r", "-a", "md5", "-f", "sum", "d", cwd=tree)
    assert r.status == 0, r
    assert [line.split(" *", 1)[1] for line in r.text.splitlines()] == tree_names(SEP)
    # A folder walked prints "File:" headers even for a single file.
    r = run_qln("-r", "-a", "md5", "d" + SEP + "a" + SEP + "deep", cwd=tree)
    assert r.text == f"File: d{SEP}a{SEP}deep{SEP}y\nMD5: {oracle('md5sum', b'y')}\n\n"
    # Files named beside folders keep their place, and the name as given, in sum lines.
    r = run_qln("-r", "-a", "md5", "-f", "sum", host_path(tree / "d" / "C"), "d/b", cwd=tree)
    assert [line.split(" *", 1)[1] for line in r.text.splitlines()] == \
        [host_path(tree / "d" / "C")] + [n for n in tree_names("/") if n.startswith("d/b/")]
    # Without -r a folder is an error, as it always was.
    r = run_qln("-a", "md5", "d", cwd=tree)
    assert r.status == 1 and r.out == b""


def test_recursive_sum_list_checks_with_sha256sum(tree):
    # The separator typed is the one written, so "d/" gives lines sha256sum -c reads on any system.
    r = run_qln("-r", "-f", "sum", "-a", "sha2-256", "d/", cwd=tree)
    assert r.status == 0, r
    (tree / "SUMS").write_bytes(r.out)
    check = subprocess.run(["sha256sum", "-c", "SUMS"], cwd=tree, capture_output=True)
    assert check.returncode == 0, check
    assert check.stdout.decode().count(": OK\n") == len(tree_names("/"))


@pytest.mark.skipif(WINE or os.geteuid() == 0, reason="needs a native run by a user that folder modes bind")
def test_unreadable_sub_folder_is_reported_and_the_walk_goes_on(tree):
    locked = tree / "d" / "a" / "deep"
    locked.chmod(0)
    try:
        r = run_qln("-r", "-a", "md5", "-f", "sum", "d", cwd=tree)
    finally:
        locked.chmod(0o755)
    assert r.status == 1
    assert r.err.decode().startswith("qln: d/a/deep: ") and r.err.count(b"\n") == 1
    assert [line.split(" *", 1)[1] for line in r.text.splitlines()] == [n for n in tree_names("/") if "deep" not in n]


class SlowPipe:
    """A named pipe fed a piece at a time with a pause between pieces, so that reading it takes
    over three seconds however fast the machine is: the test, not the processor, sets how long a
    read lasts. Wine opens it by its Z: name as a file of unknown size."""

    PIECES, PIECE, PAUSE = 32, 512 << 10, 0.1

    def __init__(self, path):
        import threading
        self.path = path
        self.data = os.urandom(self.PIECES * self.PIECE)
        os.mkfifo(path)
        self._thread = threading.Thread(target=self._feed)

    def _feed(self):
        import time
        with open(self.path, "wb") as pipe:
            for at in range(0, len(self.data), self.PIECE):
                pipe.write(self.data[at:at + self.PIECE])
                pipe.flush()
                time.sleep(self.PAUSE)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        if self._thread.is_alive():  # qln did not read it to the end: let the writer go
            fd = os.open(self.path, os.O_RDONLY | os.O_NONBLOCK)
            try:
                while self._thread.is_alive():
                    try:
                        os.read(fd, 1 << 20)
                    except BlockingIOError:
                        pass
                    self._thread.join(0.05)
            finally:
                os.close(fd)
        self._thread.join()

    def md5(self):
        import hashlib
        return hashlib.md5(self.data).hexdigest()


@pytest.fixture
def slow_pipe(tmp_path):
    return SlowPipe(tmp_path / "slow.bin")


def test_progress_line_when_forced_and_never_on_a_pipe(slow_pipe):
    name = host_path(slow_pipe.path)
    with slow_pipe:
        r = run_qln("-a", "md5", "--progress", name)
    assert (r.status, r.text) == (0, f"MD5: {slow_pipe.md5()}\n")  # the results are untouched
    err = r.err.decode()
    assert err.startswith("\r") and err.count("\r") >= 3, err
    # A pipe tells no size: the line gives the bytes read and the speed.
    assert "slow.bin" in err and " MB " in err and "MB/s" in err
    # The last thing written blanks the line out and returns to its start.
    last = err[err.rstrip("\r").rfind("\r"):]
    assert last.replace(" ", "") == "\r\r" and len(last) > 20
    # Standard error is a pipe here: no line unless asked for, never with -q.
    for args in ([], ["--progress", "-q"]):
        with SlowPipe(slow_pipe.path.with_name(f"again{len(args)}")) as again:
            r = run_qln("-a", "md5", *args, host_path(again.path))
        assert (r.err, r.text) == (b"", "" if args else f"MD5: {again.md5()}\n")


@pytest.mark.parametrize("names, tool, args", [
    ("SHA256", "sha256sum", []),
    ("sha-512", "sha512sum", []),
    ("Sha224", "sha224sum", []),
    ("blake2b", "b2sum", []),
    ("tiger", "rhash", ["--tiger", "-"]),
    ("ripemd160", "rhash", ["--ripemd160", "-"]),
    ("CRC32B", "rhash", ["--crc32", "--simple", "-"]),
])
def test_familiar_names_match_peer_tools(tmp_path, names, tool, args):
    data = os.urandom(5000)
    (tmp_path / "f").write_bytes(data)
    r = run_qln("-a", names, "-f", "sum", host_path(tmp_path / "f"))
    assert r.status == 0, r
    assert r.text.split(" ", 1)[0] == oracle(tool, data, *args)


def test_all_in_any_case_and_did_you_mean(tmp_path):
    (tmp_path / "f").write_bytes(b"abc")
    f = host_path(tmp_path / "f")
    assert run_qln("-a", "ALL", f).out == run_qln("-a", "all", f).out
    cases = [
        ("sha2_256", "did you mean 'sha2-256'?\n"),
        ("sha256sum", "did you mean 'sha2-256'?\n"),
        ("blake2", "did you mean 'blake2b-512'?\n"),
        # A family's common name points at the family meant.
        ("gost2012", "did you mean 'streebog-256'?\n"),
        ("crc64-ecma", "did you mean 'crc64'?\n"),
        ("sha-3", "did you mean 'sha3-256'?\n"),
        ("nonsense", ""),
    ]
    for name, hint in cases:
        r = run_qln("-a", "md5," + name, f)
        assert (r.status, r.out) == (1, b""), r
        assert r.err.decode() == f"unknown algorithm '{name}' (see --list)\n" + hint


def on_a_terminal(args, columns=None):
    """Runs qln with standard error on a pseudo-terminal (`columns` wide when given); its standard
    output, what the terminal got, and the exit status."""
    import fcntl
    import pty
    import struct
    import termios
    from conftest import BIN
    leader, follower = pty.openpty()
    if columns is not None:
        fcntl.ioctl(follower, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
    try:
        # COLUMNS says otherwise: the terminal's own width wins.
        proc = subprocess.Popen([str(BIN), *args], stdout=subprocess.PIPE, stderr=follower,
                                env={**os.environ, "LC_ALL": "C.UTF-8", "COLUMNS": "300"})
        os.close(follower)
        follower = None
        seen = b""
        while True:
            try:
                chunk = os.read(leader, 4096)
            except OSError:  # the terminal closes with the program
                break
            if not chunk:
                break
            seen += chunk
        out, _ = proc.communicate(timeout=600)
    finally:
        os.close(leader)
        if follower is not None:
            os.close(follower)
    return out, seen, proc.returncode


@pytest.mark.skipif(WINE, reason="a pseudo-terminal is a native thing")
def test_progress_line_on_a_terminal_by_itself(slow_pipe):
    with slow_pipe:
        out, seen, status = on_a_terminal(["-a", "md5", str(slow_pipe.path)])
    assert (status, out) == (0, f"MD5: {slow_pipe.md5()}\n".encode())
    assert seen.count(b"\r") >= 3 and b"slow.bin" in seen and b"MB/s" in seen


@pytest.mark.skipif(WINE, reason="a pseudo-terminal is a native thing")
def test_run_line_fits_a_narrow_terminal(slow_pipe):
    """Two files, one of them a pipe that takes over three seconds: the run's line, never wider than
    the terminal less one column, so it never wraps onto a line of its own."""
    second = slow_pipe.path.with_name("second.bin")
    second.write_bytes(b"x" * 1000)
    with slow_pipe:
        out, seen, status = on_a_terminal(["-a", "md5", str(slow_pipe.path), str(second)], columns=30)
    assert status == 0 and b"\r" not in out and out.count(b"File: ") == 2
    drawn = [piece for piece in seen.decode().split("\r") if piece.strip()]
    assert drawn and all(len(piece) <= 29 and "/2 files" in piece for piece in drawn), drawn
    assert seen.endswith(b"\r")


def progress_lines(err, width):
    """The lines drawn on standard error between the "\\r"s, each checked to fit `width` - 1
    columns, with the blanks that clear them left out; the last thing written is such a blank."""
    text = err.decode()
    assert text.startswith("\r") and text.endswith("\r"), text
    pieces = text.split("\r")[1:-1]
    assert pieces and pieces[-1].strip() == "", pieces  # the line is cleared at the end
    drawn = []
    for piece in pieces:
        assert len(piece) <= width - 1, (width, piece)
        if piece.strip():
            drawn.append(piece.rstrip())
    return drawn


@pytest.fixture
def run_tree(tmp_path):
    """A folder of files, two of them large enough to be named with their own percent, and a
    sha256sum list of it made from its parent."""
    tree = tmp_path / "tree"
    (tree / "sub").mkdir(parents=True)
    (tree / "big-file-with-a-rather-long-name.bin").write_bytes(os.urandom(20 << 20))
    (tree / "sub" / "second-big.bin").write_bytes(os.urandom(17 << 20))
    for i in range(6):
        (tree / "sub" / f"small{i}.txt").write_bytes(os.urandom(1000 * i))
    names = sorted(p.relative_to(tmp_path).as_posix() for p in tree.rglob("*") if p.is_file())
    sums = subprocess.run(["sha256sum", *names], cwd=tmp_path, capture_output=True, check=True).stdout
    (tmp_path / "SUMS").write_bytes(sums)
    return tmp_path, names


@pytest.mark.parametrize("width", [30, 80])
@pytest.mark.parametrize("mode", ["files", "recursive", "check", "check-stdin"])
def test_progress_line_for_a_run(run_tree, mode, width):
    root, names = run_tree
    total = len(names)
    stdin = None
    if mode == "files":
        args, counted = ["-a", "sha2-256,md5", "-f", "sum", *[n.replace("/", SEP) for n in names]], f"/{total} files"
    elif mode == "recursive":
        args, counted = ["-a", "sha2-256", "-r", "tree"], f"/{total} files"
    elif mode == "check":
        args, counted = ["--check", "SUMS"], f"/{total} files"
    else:  # a list on standard input: the totals are not known ahead
        args, counted, stdin = ["--check", "-"], " files", (root / "SUMS").read_bytes()
    plain = run_qln("--no-progress", *args, cwd=root, input=stdin)
    r = run_qln("--progress", *args, cwd=root, input=stdin, env={"COLUMNS": str(width)})
    assert (r.status, r.out) == (plain.status, plain.out) and r.status == 0, r
    assert plain.err == b""
    drawn = progress_lines(r.err, width)
    assert drawn, r.err
    for line in drawn:
        count = line.split(" files", 1)[0]
        assert count.replace("/", "").isdigit(), line  # the run's count leads every line
        assert (counted in line) if counted.startswith("/") else ("/" not in count), line
    if width == 80:  # room for the bytes and the speed (the time left needs a speed measured first)
        assert all("MB/s" in line and " MB" in line for line in drawn), drawn


def test_progress_line_narrower_than_anything_it_says(run_tree):
    root, _ = run_tree
    plain = run_qln("--no-progress", "-r", "-a", "md5", "tree", cwd=root)
    for width in (1, 2, 9):
        r = run_qln("--progress", "-r", "-a", "md5", "tree", cwd=root, env={"COLUMNS": str(width)})
        assert (r.status, r.out) == (0, plain.out)
        assert all(len(piece) <= width - 1 for piece in r.err.decode().split("\r")), r.err


@pytest.mark.skipif(WINE, reason="a named pipe is a POSIX thing")
def test_progress_never_reads_a_piped_list_ahead(run_tree):
    """A list that is a pipe can be read once: the line then counts without totals."""
    import threading
    root, names = run_tree
    fifo = root / "fifo"
    os.mkfifo(fifo)
    sums = (root / "SUMS").read_bytes()
    writer = threading.Thread(target=lambda: fifo.write_bytes(sums))
    writer.start()
    try:
        r = run_qln("--progress", "--check", "fifo", cwd=root)
    finally:
        if writer.is_alive():  # qln never opened it: let the writer go
            os.close(os.open(fifo, os.O_RDONLY | os.O_NONBLOCK))
        writer.join()
    assert r.status == 0 and r.text.count("OK: ") == len(names), r
    assert all("/" not in line.split(" files")[0] for line in progress_lines(r.err, 80))


# How qln is run over x and then a file that does not end, and what it says of x before that ends.
HELD = [
    ("check", ["--check", "L.sha256"], lambda x_sum: b"OK: x\n"),
    ("check-json", ["--check", "-f", "json", "L.sha256"], lambda x_sum: b"\"file\": \"x\""),
    ("hash", ["-a", "sha256", "x", "pipe"], lambda x_sum: f"File: x\nSHA2 256: {x_sum}\n".encode()),
    ("verify", ["--verify", "-a", "md5", "x", "pipe"], lambda x_sum: b"OK: x (L.sha256)\n"),
]


@pytest.mark.skipif(WINE, reason="a named pipe held open is a POSIX thing")
@pytest.mark.parametrize("case", HELD, ids=[c[0] for c in HELD])
def test_a_file_that_does_not_end_holds_back_nothing_before_it(tmp_path, case):
    """As sha256sum -c says 'x: OK' first: the verdicts and results of the files before a pipe, a
    device or a stalled network file are printed as soon as they are known."""
    import hashlib
    _, args, said = case
    (tmp_path / "x").write_bytes(b"x\n")
    x_sum, fed_sum = hashlib.sha256(b"x\n").hexdigest(), hashlib.sha256(b"fed\n").hexdigest()
    before = said(x_sum)
    (tmp_path / "L.sha256").write_text(f"{x_sum}  x\n{fed_sum}  pipe\n")
    pipe = HeldPipe(tmp_path / "pipe")
    proc = start_qln(*args, cwd=tmp_path)
    try:
        got = read_until(proc, proc.stdout, before)
        assert before in got and proc.poll() is None, got
    finally:
        pipe.release(b"fed\n")
        out, err = proc.communicate(timeout=120)
        pipe.close()
    assert proc.returncode == 0, (got + out, err)


@pytest.mark.skipif(WINE, reason="/dev/zero is a POSIX thing")
def test_a_device_that_never_ends_holds_back_no_verdict_and_the_progress_goes_on(tmp_path):
    """The issue's own case: a list naming /dev/zero after x says 'OK: x', and the progress line goes
    on counting what /dev/zero gives."""
    import hashlib
    import re
    (tmp_path / "x").write_bytes(b"x\n")
    x_sum = hashlib.sha256(b"x\n").hexdigest()
    (tmp_path / "L.sha256").write_text(f"{x_sum}  x\n{x_sum}  /dev/zero\n")
    proc = start_qln("--check", "--progress", "L.sha256", cwd=tmp_path)
    try:
        assert b"OK: x\n" in read_until(proc, proc.stdout, b"OK: x\n")
        # Two readings of the bytes read so far, the second larger: the line is drawn again.
        err = b""
        while len(set(re.findall(rb"(\d+\.\d+ [MG]B) ", err))) < 2:
            piece = read_until(proc, proc.stderr, b"\r", bound=120)
            assert piece, err
            err += piece
    finally:
        proc.kill()
        proc.communicate()
