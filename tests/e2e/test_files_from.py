"""--files-from and --files0-from: lists of names other tools write (find, find -print0, ls,
PowerShell), read as a stream, giving what naming the files gives."""
import os
import select
import subprocess
import time

import pytest

from conftest import BIN, RUNNER, host_path, run_qln

WINDOWS = RUNNER == "wine"
SEP = "\\" if WINDOWS else "/"

# The tree the lists name, by path from the folder the runs start in, and each file's bytes.
FILES = {
    "a.txt": b"a", "b c.txt": b"b c", "d/e.bin": b"e" * 3000, "d/f/g.txt": b"g", "\u00e9t\u00e9.txt": b"ete",
    "-n": b"dash",
}


@pytest.fixture
def tree(tmp_path):
    for name, data in FILES.items():
        path = tmp_path / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
    return tmp_path


def names(*paths):
    """Paths of the tree as a run names them on this system."""
    return [p.replace("/", SEP) for p in paths]


def listed(tree, payload, name="list"):
    (tree / name).write_bytes(payload)
    return name


ALL = names("a.txt", "b c.txt", "d/e.bin", "d/f/g.txt", "\u00e9t\u00e9.txt")


@pytest.mark.parametrize("fmt", [["-f", "text"], ["-f", "sum"], ["-f", "csv"], ["-f", "json"], ["-f", "jsonl"],
                                 ["--tag"], ["-z"], ["-f", "sum", "-a", "md5,sha256"]])
@pytest.mark.parametrize("separator", ["line", "nul"])
def test_a_list_gives_what_naming_its_files_gives(tree, fmt, separator):
    if separator == "line":
        option, payload = "--files-from", "".join(n + "\n" for n in ALL).encode()
    else:
        option, payload = "--files0-from", "".join(n + "\0" for n in ALL).encode()
    algos = [] if "-a" in fmt else ["-a", "sha2-256"]
    named = run_qln(*algos, *fmt, *ALL, cwd=tree)
    assert named.status == 0, named
    from_file = run_qln(*algos, *fmt, option, listed(tree, payload), cwd=tree)
    assert (from_file.status, from_file.out, from_file.err) == (0, named.out, b"")
    from_input = run_qln(*algos, *fmt, option, "-", cwd=tree, input=payload)
    assert (from_input.status, from_input.out, from_input.err) == (0, named.out, b"")


def test_lists_stand_where_they_are_given_among_the_names(tree):
    listed(tree, (names("d/e.bin")[0] + "\nb c.txt\n").encode(), "one")  # names are written as listed
    listed(tree, "-n\0\u00e9t\u00e9.txt\0".encode(), "two")
    r = run_qln("-f", "sum", "-a", "md5", "a.txt", "--files-from", "one", names("d/f/g.txt")[0], "--files0-from",
                "two", cwd=tree)
    expected = run_qln("-f", "sum", "-a", "md5", "a.txt", *names("d/e.bin", "b c.txt", "d/f/g.txt"), "--", "-n",
                       "\u00e9t\u00e9.txt", cwd=tree)
    assert (r.status, r.out) == (0, expected.out)
    # One name in a list is one file: the text form has no "File:" lines, as for one name typed.
    r = run_qln("-a", "md5", "--files-from", listed(tree, b"a.txt\n"), cwd=tree)
    assert r.text == "MD5: 0cc175b9c0f1b6a831c399e269772661\n"


# What a line list may look like, as the tools that write one write it; each gives the same names.
LINE_LISTS = {
    "LF": "a.txt\nb c.txt\n\u00e9t\u00e9.txt\n".encode(),
    "no final line feed": "a.txt\nb c.txt\n\u00e9t\u00e9.txt".encode(),
    "CR LF (Windows tools)": "a.txt\r\nb c.txt\r\n\u00e9t\u00e9.txt\r\n".encode(),
    "empty lines": "\na.txt\n\n\nb c.txt\n\u00e9t\u00e9.txt\n\n".encode(),
    "CR LF with empty lines": "a.txt\r\n\r\nb c.txt\r\n\u00e9t\u00e9.txt\r\n\r\n".encode(),
    "UTF-8 signature": "\ufeffa.txt\nb c.txt\n\u00e9t\u00e9.txt\n".encode(),
    "UTF-16 (PowerShell's >)": b"\xff\xfe" + "a.txt\r\nb c.txt\r\n\u00e9t\u00e9.txt\r\n".encode("utf-16-le"),
}


@pytest.mark.parametrize("form", LINE_LISTS)
def test_line_lists_as_tools_write_them(tree, form):
    r = run_qln("-f", "sum", "-a", "md5", "--files-from", listed(tree, LINE_LISTS[form]), cwd=tree)
    expected = run_qln("-f", "sum", "-a", "md5", "a.txt", "b c.txt", "\u00e9t\u00e9.txt", cwd=tree)
    assert (r.status, r.out, r.err) == (0, expected.out, b"")


def test_find_print0_output_as_the_list(tree):
    found = subprocess.run(["find", ".", "-type", "f", "-name", "*.txt", "-print0"], cwd=tree, capture_output=True,
                           check=True).stdout
    if WINDOWS:
        found = found.replace(b"/", b"\\")
    r = run_qln("-f", "sum", "-a", "sha2-256", "--files0-from", "-", cwd=tree, input=found)
    expected = run_qln("-f", "sum", "-a", "sha2-256", *found.decode().split("\0")[:-1], cwd=tree)
    assert (r.status, r.out) == (0, expected.out) and r.out.count(b"\n") == 4


@pytest.mark.skipif(WINDOWS, reason="Windows names cannot hold a line feed")
def test_a_nul_list_carries_names_a_line_list_cannot(tree):
    (tree / "two\nlines").write_bytes(b"x")
    (tree / "cr\r").write_bytes(b"y")
    r = run_qln("-z", "-a", "md5", "--files0-from", "-", cwd=tree, input=b"two\nlines\0cr\r\0")
    # As sha256sum -z writes them: the names as they are, each record ended by a NUL.
    peer = subprocess.run(["md5sum", "-z", "-b", "two\nlines", "cr\r"], cwd=tree, capture_output=True).stdout
    assert (r.status, r.out) == (0, peer)
    # In a line list a carriage return before the line feed is the name's, unless the list is CR LF.
    r = run_qln("-f", "sum", "-a", "md5", "--files-from", "-", cwd=tree, input=b"a.txt\ncr\r\n")
    assert r.status == 0 and r.out.count(b"\n") == 2, r


def test_what_cannot_be_hashed_is_reported_in_its_turn(tree):
    listed(tree, b"a.txt\0\0missing.txt\0d\0b c.txt", "zero")
    r = run_qln("-f", "sum", "-a", "md5", "--files0-from", "zero", cwd=tree)
    named = run_qln("-f", "sum", "-a", "md5", "a.txt", "missing.txt", "d", "b c.txt", cwd=tree)
    assert r.status == named.status == 1
    assert r.out == named.out
    # An empty name is said with its place in the list, as du says it; the others as when named.
    assert r.err == b"qln: zero:2: invalid zero-length file name\n" + named.err
    # A folder in a list is walked with -r, as a folder typed is.
    r = run_qln("-r", "-f", "sum", "-a", "md5", "--files-from", listed(tree, b"d\n"), cwd=tree)
    assert [line.split(" *", 1)[1] for line in r.text.splitlines()] == names("d/e.bin", "d/f/g.txt")


@pytest.mark.parametrize("args, err", [
    (["--files-from", "nolist"], "qln: nolist: {missing}\n"),
    (["--files-from", "zero"], "qln: zero:1: a line holding a NUL (a list for --files0-from?)\n"),
    (["--files-from", "-", "-"], "standard input holds a list of names; it cannot also be a file to hash\n"),
    (["--files-from", "-", "--files0-from", "-"], "standard input can hold only one list of names\n"),
    (["--files-from", "-", "--hmac-file", "-"],
     "standard input holds the --hmac-file key; it cannot also be a list of names\n"),
    (["--files-from", ""], "the --files-from file name is empty\n"),
])
def test_lists_that_cannot_be_used(tree, args, err):
    listed(tree, b"a.txt\0b c.txt\0", "zero")
    missing = "File not found." if WINDOWS else "No such file or directory"
    r = run_qln("-a", "md5", *args, cwd=tree, input=b"a.txt\n")
    assert (r.status, r.err.decode()) == (1, err.format(missing=missing))


def test_a_name_of_standard_input_in_a_list_that_is_standard_input(tree):
    r = run_qln("-f", "sum", "-a", "md5", "--files-from", "-", cwd=tree, input=b"a.txt\n-\n")
    assert r.status == 1
    assert r.text == "0cc175b9c0f1b6a831c399e269772661 *a.txt\n"
    assert r.err == b"-: standard input was read already\n"


def test_the_list_is_read_as_it_comes(tree):
    """A list fed a name at a time: each file's line comes out before the next name is written,
    which a run that read the whole list first could not do. The test waits on the pipe, not on
    the clock; the minute is only a bound for a run that never answers."""
    cmd = (["wine", str(BIN)] if WINDOWS else [str(BIN)]) + ["-f", "sum", "-a", "md5", "--files-from", "-"]
    proc = subprocess.Popen(cmd, cwd=tree, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            env=dict(os.environ, LC_ALL="C.UTF-8"))
    try:
        lines = []
        for name in (b"a.txt", b"d/e.bin", b"b c.txt"):
            proc.stdin.write(name + b"\n")
            proc.stdin.flush()
            deadline = time.monotonic() + 60
            line = b""
            while not line.endswith(b"\n") and time.monotonic() < deadline:
                ready, _, _ = select.select([proc.stdout], [], [], 1)
                if ready:
                    byte = os.read(proc.stdout.fileno(), 1)
                    if not byte:
                        break
                    line += byte
            assert line.endswith(b"\n"), f"no line for {name!r} while the list stays open"
            lines.append(line)
        proc.stdin.close()
        assert proc.wait(timeout=60) == 0
    finally:
        proc.kill()
    assert [line.split(b" *", 1)[1] for line in lines] == [b"a.txt\n", b"d/e.bin\n", b"b c.txt\n"]  # as listed
