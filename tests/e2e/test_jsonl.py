"""-f jsonl: one JSON object a line, per file hashed and per verdict of --check, the same objects as
-f json's array; runs joined line by line read as one, by Python's json and by jq."""
import json
import shutil
import subprocess

import pytest

from conftest import RUNNER, run_qln

WINDOWS = RUNNER == "wine"
FILES = {"a.bin": b"a", "\u00e9.bin": b"e" * 5000, "sub/b.bin": b"b", "empty.bin": b""}
if not WINDOWS:  # names Windows cannot hold, which JSON escapes
    FILES.update({"q\"uote.bin": b"q", "tab\there.bin": b"t"})


@pytest.fixture
def folder(tmp_path):
    for name, data in FILES.items():
        (tmp_path / name).parent.mkdir(parents=True, exist_ok=True)
        (tmp_path / name).write_bytes(data)
    return tmp_path


def objects(out):
    """Each line of the output as a JSON object; every line is one, ended by a line feed."""
    assert out.endswith(b"\n") or out == b""
    return [json.loads(line) for line in out.decode().split("\n")[:-1]]


@pytest.mark.parametrize("args", [["-a", "md5,sha2-256"], ["-a", "crc32b", "-u"], ["-a", "blake3", "-b"],
                                  ["-r", "-a", "xxh64"], ["--hmac", "key", "-a", "sha1"]])
def test_hashing_gives_the_objects_of_the_json_array(folder, args):
    names = ["."] if "-r" in args else list(FILES)
    lines = run_qln("-f", "jsonl", *args, *names, cwd=folder)
    array = run_qln("-f", "json", *args, *names, cwd=folder)
    assert lines.status == array.status == 0, lines
    assert objects(lines.out) == json.loads(array.out)
    assert len(objects(lines.out)) == len(FILES)


def test_verdicts_of_a_check_one_a_line(folder):
    made = run_qln("-f", "sum", "-a", "sha2-256", *FILES, cwd=folder)
    (folder / "SUMS").write_bytes(made.out + b"0" * 64 + b" *missing.bin\n")
    (folder / "a.bin").write_bytes(b"changed")
    (folder / "sub" / "new.bin").write_bytes(b"n")
    lines = run_qln("--check", "SUMS", "-f", "jsonl", "--unlisted", ".", cwd=folder)
    array = run_qln("--check", "SUMS", "-f", "json", "--unlisted", ".", cwd=folder)
    assert lines.status == array.status == 2
    assert objects(lines.out) == json.loads(array.out)
    verdicts = [o["verdict"] for o in objects(lines.out)]
    assert verdicts.count("MISMATCH") == 1 and verdicts.count("MISSING") == 1
    sep = "\\" if WINDOWS else "/"
    assert [o["file"] for o in objects(lines.out) if o["verdict"] == "UNLISTED"] == [f".{sep}sub{sep}new.bin"]
    # --skip-ok leaves the failures.
    failed = run_qln("--check", "SUMS", "-f", "jsonl", "--skip-ok", cwd=folder)
    assert [o["verdict"] for o in objects(failed.out)] == ["MISMATCH", "MISSING"]


def test_runs_joined_read_as_one(folder):
    first = run_qln("-f", "jsonl", "-a", "md5", "a.bin", "sub/b.bin", cwd=folder).out
    second = run_qln("-f", "jsonl", "-a", "md5", "empty.bin", cwd=folder).out
    joined = objects(first + second)
    assert [o["file"] for o in joined] == ["a.bin", "sub/b.bin", "empty.bin"]  # as typed
    if shutil.which("jq"):
        # jq reads the stream an object at a time, and -s gathers them into one array.
        slurped = subprocess.run(["jq", "-s", "."], input=first + second, capture_output=True, check=True).stdout
        assert json.loads(slurped) == joined
        names = subprocess.run(["jq", "-r", ".hashes.MD5"], input=first + second, capture_output=True,
                               check=True).stdout.decode().split()
        assert names == [o["hashes"]["MD5"] for o in joined]


def test_check_lines_go_to_standard_error(folder):
    r = run_qln("-f", "jsonl", "-a", "md5", "-c", "0cc175b9c0f1b6a831c399e269772661", "a.bin", cwd=folder)
    assert r.status == 0 and r.err == b"OK: a.bin\n"
    assert [o["file"] for o in objects(r.out)] == ["a.bin"]
