"""Paths beyond the classic 260-character limit of Windows: absolute, relative, with "." and ".."
parts and with forward slashes, for hashing and for the checksum-file search beside the file."""
import hashlib
import pathlib
import re

import pytest

from conftest import BIN, RUNNER, host_path, run_qln

DATA = b"far down the tree\n"
MD5 = hashlib.md5(DATA).hexdigest()
SHA256 = hashlib.sha256(DATA).hexdigest()


@pytest.fixture
def deep(tmp_path):
    """A folder whose path, in the program's own form, is far beyond 260 characters, holding a
    file with a long non-ASCII name, its own .md5 file and a UTF-16 SHA256SUMS list."""
    folder = tmp_path
    for i in range(6):
        folder = folder / (f"level{i}-" + "x" * 60)
    folder.mkdir(parents=True)
    name = "\u00e9\U0001F600" + "n" * 150 + ".bin"
    (folder / name).write_bytes(DATA)
    (folder / (name + ".md5")).write_text(f"{MD5} *{name}\n", encoding="utf-8")
    (folder / "SHA256SUMS").write_bytes(b"\xff\xfe" + f"{SHA256}  {name}\r\n".encode("utf-16-le"))
    path = folder / name
    assert len(host_path(path)) > 400
    return tmp_path, folder, name


def check(r, shown, name):
    lines = r.text.splitlines()
    assert f"{MD5} *{shown}  (MD5)" in lines, r
    assert f"{SHA256} *{shown}  (SHA2 256)" in lines, r
    assert f"OK: {shown} ({name}.md5)" in lines, r
    assert f"OK: {shown} (SHA256SUMS)" in lines, r
    assert r.status == 0, r


def test_absolute_long_path(deep):
    _, folder, name = deep
    shown = host_path(folder / name)
    check(run_qln("--verify", "-f", "sum", "-a", "md5", shown), shown, name)


def test_relative_dotted_and_slashed_long_paths(deep):
    root, folder, name = deep
    relative = (folder / name).relative_to(root)
    parts = list(relative.parts)
    sep = "\\" if RUNNER == "wine" else "/"
    variants = [
        sep.join(parts),                                            # relative to the working folder
        sep.join(parts[:3] + [".", parts[3], "..", parts[3]] + parts[4:]),  # "." and ".." inside
    ]
    if RUNNER == "wine":
        variants.append(host_path(folder / name).replace("\\", "/"))  # forward slashes, absolute
    for shown in variants:
        assert len(shown) > 260
        check(run_qln("--verify", "-f", "sum", "-a", "md5", shown, cwd=root), shown, name)


def test_missing_long_path_is_an_error_not_a_crash(deep):
    _, folder, _ = deep
    missing = host_path(folder / ("missing" * 40))
    r = run_qln("-a", "md5", missing)
    assert r.status == 1, r
    assert r.err.decode("utf-8").startswith(missing + ": "), r
    assert r.out == b"", r


@pytest.mark.skipif(RUNNER != "wine", reason="the manifest belongs to qln.exe")
def test_qln_exe_declares_long_path_awareness():
    image = pathlib.Path(BIN).read_bytes()
    assert b"longPathAware" in image
    assert re.search(rb"<(?:\w+:)?longPathAware[^>]*>\s*true\s*<", image)
