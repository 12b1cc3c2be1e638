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


def boundary_files(folder, boundary_lengths, seed, large):
    """Files of random bytes: one of each boundary length, 25 of random lengths below 4,000 bytes,
    and one of `large` bytes, which a run hashes with its helper threads."""
    rng = random.Random(seed)
    lengths = list(boundary_lengths) + [rng.randrange(0, 4000) for _ in range(25)] + [large]
    return random_files(folder, lengths, seed=seed)


def qln_digests(algo, paths, *extra):
    """Lower-case hex digests qln prints for each path with `-a algo -f sum`."""
    r = run_qln("-a", algo, "-f", "sum", *extra, *[host_path(p) for p in paths])
    assert r.status == 0, r
    return [line.split(" ", 1)[0] for line in r.text.splitlines()]


def qln_results(algos, paths, *extra, env=None):
    """Runs qln once over all paths with `-f sum` (and `env` added to its environment); returns
    {(file name, display name): hex}.

    With two or more results per file, the "sum" lines read "<hex> *<name>  (<display name>)"."""
    r = run_qln("-a", ",".join(algos), "-f", "sum", *extra, *[host_path(p) for p in paths], env=env)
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


def assert_matches_php(got, algo_id, display, php_name, paths, key):
    """Checks qln's plain and HMAC results of one algorithm, as qln_keyed_results gives them, against
    PHP's hash() and hash_hmac() of each file."""
    plain = php_digests(php_name, paths)
    keyed = php_digests(php_name, paths, hmac_key=key.encode())
    for path, want, want_hmac in zip(paths, plain, keyed, strict=True):
        size = path.stat().st_size
        assert got[(path.name, display)] == want, f"{algo_id} of {size} bytes"
        assert got[(path.name, "HMAC-" + display)] == want_hmac, f"hmac:{algo_id} of {size} bytes"


def rhash_bytes(option, data):
    """The digest rhash computes of `data` with its algorithm option (such as "--snefru128")."""
    out = subprocess.run(["rhash", option, "-"], input=data, capture_output=True, check=True).stdout
    return bytes.fromhex(out.decode().split()[0])


def rhash_hmac(option, block, key, data):
    """RFC 2104 HMAC in hex with rhash as the underlying hash of `block`-byte blocks, for the
    algorithms PHP does not have."""
    if len(key) > block:
        key = rhash_bytes(option, key)
    key = key.ljust(block, b"\0")
    inner = rhash_bytes(option, bytes(b ^ 0x36 for b in key) + data)
    return rhash_bytes(option, bytes(b ^ 0x5C for b in key) + inner).hex()


def tool_digests(cmd, paths, column=0):
    """Runs `cmd FILE` per file and takes the whitespace-separated field `column` of its output."""
    result = []
    for p in paths:
        out = subprocess.run([*cmd, str(p)], capture_output=True, check=True).stdout.decode()
        result.append(out.split()[column].lower())
    return result
