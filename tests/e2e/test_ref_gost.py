"""GOST R 34.11-94 and Streebog, plain and HMAC, against PHP's hash()/hash_hmac() and rhash on random files."""
import pytest

from oracle import assert_matches_php, boundary_files, have, qln_keyed_results, rhash_hmac, tool_digests

# catalogue id -> display name
ALGORITHMS = {
    "gost": "GOST",
    "gost-crypto": "GOST CryptoPro",
    "streebog-256": "Streebog 256",
    "streebog-512": "Streebog 512",
}
PHP_NAMES = {"gost": "gost", "gost-crypto": "gost-crypto"}
RHASH_OPTIONS = {"streebog-256": "--gost12-256", "streebog-512": "--gost12-512"}
STREEBOG_BLOCK = 64

# Lengths around the 32-byte GOST and 64-byte Streebog blocks, random lengths up to a few
# thousand bytes, and one multi-megabyte file that the run hashes with its helper threads.
BOUNDARY_LENGTHS = [0, 1, 31, 32, 33, 63, 64, 65, 96, 127, 128, 129]


@pytest.fixture(scope="module")
def files(tmp_path_factory):
    return boundary_files(tmp_path_factory.mktemp("gost"), BOUNDARY_LENGTHS, seed=3411, large=3 * 1024 * 1024 + 45)


# A key shorter than every block, and one longer than 64 bytes, which every variant hashes first.
KEYS = ["Quillon key", "k" * 40 + "-long-key-" + "y" * 50]


@pytest.mark.parametrize("key", KEYS, ids=["short-key", "long-key"])
def test_gost94_matches_php(files, key):
    if not have("php"):
        pytest.skip("php is not installed")
    got = qln_keyed_results(ALGORITHMS, files, key)
    for algo_id, php_name in PHP_NAMES.items():
        assert_matches_php(got, algo_id, ALGORITHMS[algo_id], php_name, files, key)


@pytest.mark.parametrize("key", KEYS, ids=["short-key", "long-key"])
def test_streebog_matches_rhash(files, key):
    if not have("rhash"):
        pytest.skip("rhash is not installed")
    got = qln_keyed_results(ALGORITHMS, files, key)
    for algo_id, option in RHASH_OPTIONS.items():
        display = ALGORITHMS[algo_id]
        # rhash prints Streebog digests in the same byte order as qln (least significant byte first).
        for path, want in zip(files, tool_digests(["rhash", option], files)):
            assert got[(path.name, display)] == want, f"{algo_id} of {path.stat().st_size} bytes"
        # HMAC through rhash costs four processes per file: check the boundary files only (PHP has
        # no Streebog).
        for path in files[:len(BOUNDARY_LENGTHS)]:
            want_hmac = rhash_hmac(option, STREEBOG_BLOCK, key.encode(), path.read_bytes())
            assert got[(path.name, "HMAC-" + display)] == want_hmac, f"hmac:{algo_id} of {path.stat().st_size} bytes"
