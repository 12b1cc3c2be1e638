"""--skip-ok: only the files that failed are printed, as rhash -c --skip-ok prints them; the summary
and the exit status are as without it."""
import re
import shutil
import subprocess

import pytest

from conftest import run_qln

FILES = {"good1.bin": b"1", "bad.bin": b"2", "good2.bin": b"3", "gone.bin": b"4"}


@pytest.fixture
def folder(tmp_path):
    for name, data in FILES.items():
        (tmp_path / name).write_bytes(data)
    (tmp_path / "SUMS.sha256").write_bytes(run_qln("-f", "sum", "-a", "sha2-256", *FILES, cwd=tmp_path).out)
    (tmp_path / "bad.bin").write_bytes(b"changed")
    (tmp_path / "gone.bin").unlink()
    return tmp_path


def rhash_failures(folder):
    """The names rhash -c --skip-ok prints."""
    if not shutil.which("rhash"):
        pytest.skip("rhash not installed")
    out = subprocess.run(["rhash", "-c", "--skip-ok", "SUMS.sha256"], cwd=folder, capture_output=True).stdout.decode()
    return [m.group(1) for m in re.finditer(r"^(\S+)\s+(?:ERR|MISS|No such file)", out, re.M)]


@pytest.mark.parametrize("fmt", [[], ["-f", "json"], ["-f", "jsonl"]])
def test_check_prints_what_failed(folder, fmt):
    every = run_qln("--check", "SUMS.sha256", *fmt, cwd=folder)
    skipped = run_qln("--check", "SUMS.sha256", "--skip-ok", *fmt, cwd=folder)
    assert (skipped.status, skipped.err) == (every.status, every.err) == (2, b"qln: 1 of 4 files did not match, 1 missing\n")
    failed = [n for n in ("bad.bin", "gone.bin")]
    text = skipped.text
    assert all(n in text for n in failed) and "good" not in text
    if not fmt:
        assert text == "MISMATCH: bad.bin\nMISSING: gone.bin\n"
        assert every.text.count("OK: ") == 2
        assert sorted(rhash_failures(folder)) == failed


def test_verify_prints_what_failed(folder):
    for name in ("good1.bin", "bad.bin"):
        digest = run_qln("-a", "md5", "-f", "sum", name, cwd=folder).text.split()[0]
        (folder / (name + ".md5")).write_text(f"{digest if name != 'bad.bin' else '0' * 32}  {name}\n")
    r = run_qln("--verify", "--skip-ok", "-a", "md5", "-f", "sum", "good1.bin", "bad.bin", "good2.bin", cwd=folder)
    every = run_qln("--verify", "-a", "md5", "-f", "sum", "good1.bin", "bad.bin", "good2.bin", cwd=folder)
    assert r.status == every.status == 2
    checks = [line for line in r.text.splitlines() if " *" not in line]
    # The results stay; of the check lines, the match is left out, the mismatch and the file
    # without a checksum file stay (a file the folder lists is named by the list it found).
    assert [line for line in checks if line.startswith("OK")] == []
    assert any(line.startswith("MISMATCH: bad.bin (") for line in checks)
    assert "OK: good1.bin (good1.bin.md5)" in every.text
    assert len(checks) == len([line for line in every.text.splitlines() if " *" not in line and
                               not line.startswith("OK")])


def test_skip_ok_needs_a_check(folder):
    r = run_qln("--skip-ok", "good1.bin", cwd=folder)
    assert (r.status, r.err) == (1, b"--skip-ok goes with --check or --verify\n")
