"""Independent reference implementations (Debian packages) used as oracles on random inputs."""
import os
import pathlib
import random
import shutil
import subprocess

import pytest

from conftest import host_path, run_qln


def have(tool):
    return shutil.which(tool) is not None


def peer_output(folder, *cmd):
    """Standard output of a peer tool run in `folder`; the test is skipped when the tool is missing
    or fails here."""
    if not have(cmd[0]):
        pytest.skip(f"{cmd[0]} not installed")
    proc = subprocess.run(cmd, cwd=folder, capture_output=True)
    if proc.returncode != 0:
        pytest.skip(f"{' '.join(cmd)} failed here: {proc.stderr.decode(errors='replace').strip()}")
    return proc.stdout


def random_files(folder, lengths, seed):
    """Writes one file of random bytes per length; returns their paths."""
    rng = random.Random(seed)
    folder = pathlib.Path(folder)
    paths = []
    for i, n in enumerate(lengths):
        p = folder / f"in{i:04d}.bin"
        p.write_bytes(rng.randbytes(n))
        paths.append(p)
    return paths


def qln_digests(algo, paths, *extra):
    """Lower-case hex digests qln prints for each path with `-a algo -f sum`."""
    r = run_qln("-a", algo, "-f", "sum", *extra, *[host_path(p) for p in paths])
    assert r.status == 0, r
    return [line.split(" ", 1)[0] for line in r.text.splitlines()]


def qln_results(algos, paths, *extra):
    """Runs qln once over all paths with `-f sum`; returns {(file name, display name): hex}.

    With two or more results per file, the "sum" lines read "<hex> *<name>  (<display name>)"."""
    r = run_qln("-a", ",".join(algos), "-f", "sum", *extra, *[host_path(p) for p in paths])
    assert r.status == 0, r
    results = {}
    for line in r.text.splitlines():
        digest, rest = line.split(" *", 1)
        name, display = rest.rsplit("  (", 1)
        assert display.endswith(")"), line
        results[(name, display[:-1])] = digest
    return results


def qln_keyed_results(algos, paths, key):
    """qln_results with `--hmac key` for algorithms that all have an HMAC: a plain and a keyed
    result for each algorithm and file."""
    results = qln_results(algos, paths, "--hmac", key)
    assert len(results) == 2 * len(algos) * len(paths)
    return results


def php_digests(php_algo, paths, hmac_key=None):
    """PHP's hash()/hash_hmac() of each file, one hex digest per path."""
    if hmac_key is None:
        code = "foreach (array_slice($argv, 2) as $f) echo hash($argv[1], file_get_contents($f)), \"\\n\";"
        args = [php_algo]
    else:
        code = ("$k = hex2bin($argv[2]); foreach (array_slice($argv, 3) as $f) "
                "echo hash_hmac($argv[1], file_get_contents($f), $k), \"\\n\";")
        args = [php_algo, hmac_key.hex()]
    out = subprocess.run(["php", "-r", code, "--", *args, *map(str, paths)],
                         capture_output=True, check=True).stdout.decode()
    return out.split()


def tool_digests(cmd, paths, column=0):
    """Runs `cmd FILE` per file and takes the whitespace-separated field `column` of its output."""
    result = []
    for p in paths:
        out = subprocess.run([*cmd, str(p)], capture_output=True, check=True).stdout.decode()
        result.append(out.split()[column].lower())
    return result
