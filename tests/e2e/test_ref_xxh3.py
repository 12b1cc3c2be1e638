"""XXH3-64 and XXH128 on random files of every length up to 2,048 bytes and around the stripe and
block boundaries beyond, against xxhsum (-H3, -H2) and PHP's hash(); and the lists qln writes for
them read back by `xxhsum -c`."""
import pathlib
import re
import subprocess

import pytest

from conftest import run_qln
from oracle import have, peer_output, random_files

# Every length of the short forms (0, 1-3, 4-8, 9-16, 17-128, 129-240) and of the first two 1 KiB
# blocks of 64-byte stripes; then around later blocks, 64 KiB, and a file the run hashes in several
# pieces with its helper threads.
LENGTHS = list(range(0, 2049)) + [
    2049, 3071, 3072, 3073, 4095, 4096, 4097, 16383, 16384, 16385, 65535, 65536, 65537,
    (1 << 20) + 1, 5 * (1 << 20) + 13]
DISPLAY = {"xxh3-64": "xxHash3 64", "xxh3-128": "xxHash3 128"}
XXHSUM_OPTION = {"xxh3-64": "-H3", "xxh3-128": "-H2"}
PHP_NAME = {"xxh3-64": "xxh3", "xxh3-128": "xxh128"}

# xxhsum's lines: "XXH3 (name) = hash" (0.8.1 writes XXH3 so even without --tag), "XXH3_hash  name"
# (0.8.3) and "hash  name".
XXHSUM_LINE = re.compile(r"^(?:\w+ \((?P<tagged>.*)\) = (?P<tagged_hash>[0-9a-f]+)"
                         r"|(?:XXH3_)?(?P<hash>[0-9a-f]+)  (?P<name>.*))$")


def xxhsum_version():
    proc = subprocess.run(["xxhsum", "--version"], capture_output=True)
    found = re.search(rb"(\d+)\.(\d+)\.(\d+)", proc.stdout + proc.stderr)
    return tuple(int(n) for n in found.groups()) if found else (0, 0, 0)


def xxhsum_digests(folder, option, names):
    """{name: hex} as xxhsum prints it for files in `folder`."""
    out = peer_output(folder, "xxhsum", option, *names).decode()
    digests = {}
    for line in out.splitlines():
        m = XXHSUM_LINE.match(line)
        assert m, line
        if m["tagged"] is not None:
            digests[m["tagged"]] = m["tagged_hash"]
        else:
            digests[m["name"]] = m["hash"]
    return digests


@pytest.fixture(scope="module")
def folder(tmp_path_factory):
    folder = tmp_path_factory.mktemp("xxh3") / "in"
    folder.mkdir()
    random_files(folder, LENGTHS, seed=2019)
    return folder


@pytest.fixture(scope="module")
def got(folder):
    """{(file name, id): hex} from one walk of the folder (a command line of 2,000 names is longer
    than Windows allows)."""
    r = run_qln("-r", "-f", "sum", "-a", "xxh3-64,xxh3-128", "in", cwd=folder.parent)
    assert r.status == 0, r
    ids = {display: algo for algo, display in DISPLAY.items()}
    results = {}
    for line in r.text.splitlines():
        digest, rest = line.split(" *", 1)
        name, display = rest.rsplit("  (", 1)
        algo = ids[display[:-1]]
        # xxh3-64 lines carry xxhsum's prefix, which tells them from XXH64.
        assert digest.startswith("XXH3_") == (algo == "xxh3-64"), line
        results[(pathlib.PureWindowsPath(name).name, algo)] = digest.removeprefix("XXH3_")
    assert len(results) == 2 * len(LENGTHS)
    return results


@pytest.mark.parametrize("algo", list(DISPLAY))
def test_every_length_matches_xxhsum(folder, got, algo):
    names = sorted(p.name for p in folder.iterdir())
    wanted = xxhsum_digests(folder, XXHSUM_OPTION[algo], names)
    assert len(wanted) == len(LENGTHS)
    for name, want in wanted.items():
        assert got[(name, algo)] == want, f"{algo} of {(folder / name).stat().st_size} bytes"


@pytest.mark.parametrize("algo", list(DISPLAY))
def test_every_length_matches_php(folder, got, algo):
    if not have("php"):
        pytest.skip("php is not installed")
    code = "echo in_array($argv[1], hash_algos()) ? 'yes' : 'no';"
    if subprocess.run(["php", "-r", code, "--", PHP_NAME[algo]], capture_output=True).stdout != b"yes":
        pytest.skip(f"this PHP has no {PHP_NAME[algo]}")
    code = "foreach (array_slice($argv, 2) as $f) echo basename($f), ' ', hash($argv[1], file_get_contents($f)), \"\\n\";"
    paths = sorted(str(p) for p in folder.iterdir())
    out = subprocess.run(["php", "-r", code, "--", PHP_NAME[algo], *paths], capture_output=True, check=True)
    lines = out.stdout.decode().splitlines()
    assert len(lines) == len(LENGTHS)
    for line in lines:
        name, want = line.split(" ")
        assert got[(name, algo)] == want, f"{algo} of {(folder / name).stat().st_size} bytes"


# A few lengths of each form, and one past a block.
LIST_FILES = {"empty": b"", "three": b"abc", "midsize.bin": bytes(range(200)), "long.bin": bytes(range(256)) * 5}


@pytest.mark.parametrize("algo", list(DISPLAY))
def test_xxhsum_checks_the_list_qln_writes(tmp_path, algo):
    if not have("xxhsum"):
        pytest.skip("xxhsum not installed")
    if algo == "xxh3-64" and xxhsum_version() < (0, 8, 3):
        pytest.skip("xxhsum reads the XXH3_ lines of its plain form from 0.8.3 on")
    for name, content in LIST_FILES.items():
        (tmp_path / name).write_bytes(content)
    r = run_qln("-a", algo, "-f", "sum", *LIST_FILES, cwd=tmp_path)
    assert r.status == 0, r
    (tmp_path / "list").write_bytes(r.out)
    proc = subprocess.run(["xxhsum", "-c", "list"], cwd=tmp_path, capture_output=True)
    assert proc.returncode == 0, proc
    assert sorted(proc.stdout.decode().splitlines()) == sorted(f"{name}: OK" for name in LIST_FILES), proc
    # A changed file fails there, so the lines were read as this algorithm's.
    (tmp_path / "long.bin").write_bytes(b"changed")
    assert subprocess.run(["xxhsum", "-c", "list"], cwd=tmp_path, capture_output=True).returncode != 0
