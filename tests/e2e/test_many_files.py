"""Many files in one run: the same bytes, in the same order, as one run per file."""
import hashlib
import os
import subprocess

import pytest

from conftest import BIN, RUNNER, host_path

LARGE = 17 * 1024 * 1024  # above the size from which a file is hashed alone


def run_merged(*args, cwd=None):
    """Runs qln with standard error on the same pipe as standard output, so that the order of the
    two streams shows."""
    cmd = (["wine", str(BIN)] if RUNNER == "wine" else [str(BIN)]) + [str(a) for a in args]
    env = dict(os.environ, LC_ALL="C.UTF-8")
    proc = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, cwd=cwd, env=env, timeout=600)
    return proc.returncode, proc.stdout


@pytest.fixture(scope="module")
def mixed(tmp_path_factory):
    """Small files of many sizes, two large ones, and a missing file and a folder among them."""
    folder = tmp_path_factory.mktemp("many")
    count = 40 if RUNNER == "wine" else 150
    names = []
    for i in range(count):
        name = f"f{i:04d}.bin"
        size = (i * 7919) % 70000 if i % 5 else i
        (folder / name).write_bytes(os.urandom(size))
        names.append(name)
    for at in (3, count // 2):
        name = f"large{at}.bin"
        (folder / name).write_bytes(os.urandom(LARGE + at))
        names.insert(at, name)
    (folder / "sub").mkdir()
    names.insert(7, "missing.bin")
    names.insert(count // 3, "sub")
    return folder, names


@pytest.mark.parametrize("fmt", ["sum", "csv"])
def test_one_run_equals_the_runs_file_by_file(mixed, fmt):
    folder, names = mixed
    algos = "md5,sha2-256,blake3"
    status, whole = run_merged("-a", algos, "-f", fmt, *names, cwd=folder)
    assert status == 1  # the missing file and the folder
    pieces = []
    header_seen = False
    for name in names:
        one_status, one = run_merged("-a", algos, "-f", fmt, name, cwd=folder)
        if fmt == "csv" and one_status == 0:
            if header_seen:  # only the first hashed file brings the header line
                one = one.split(b"\n", 1)[1]
            header_seen = True
        pieces.append(one)
    assert whole == b"".join(pieces)


def test_sum_lines_match_an_independent_hash(mixed):
    folder, names = mixed
    status, out = run_merged("-a", "sha2-256", "-f", "sum", *names, cwd=folder)
    assert status == 1
    want = []
    for name in names:
        path = folder / name
        if path.is_file():
            want.append(f"{hashlib.sha256(path.read_bytes()).hexdigest()} *{name}\n".encode())
        else:
            want.append(None)
    lines = out.splitlines(keepends=True)
    assert len(lines) == len(want)
    for line, expected in zip(lines, want):
        if expected is None:
            assert not line.startswith(b"\\") and b" *" not in line  # the error, in its place
        else:
            assert line == expected
