"""Tiger, Snefru and Whirlpool, plain and HMAC, against PHP's hash()/hash_hmac() and rhash on random files."""
import pytest

from oracle import assert_matches_php, boundary_files, have, qln_keyed_results, rhash_hmac, tool_digests

# catalogue id -> (display name, PHP's name or None)
ALGORITHMS = {
    "tiger-128-3": ("Tiger 128,3", "tiger128,3"),
    "tiger-128-4": ("Tiger 128,4", "tiger128,4"),
    "tiger-160-3": ("Tiger 160,3", "tiger160,3"),
    "tiger-160-4": ("Tiger 160,4", "tiger160,4"),
    "tiger-192-3": ("Tiger 192,3", "tiger192,3"),
    "tiger-192-4": ("Tiger 192,4", "tiger192,4"),
    "snefru-256": ("Snefru 256", "snefru"),
    "whirlpool": ("Whirlpool", "whirlpool"),
    "snefru-128": ("Snefru 128", None),  # PHP has only the 256-bit Snefru; rhash has both
}
SNEFRU128_BLOCK = 48

# Lengths around the 64-, 48- and 32-byte blocks and the padding limits inside them, random
# lengths up to a few thousand bytes, and one multi-megabyte file that the run hashes with its
# helper threads.
BOUNDARY_LENGTHS = [0, 1, 31, 32, 33, 47, 48, 49, 55, 56, 57, 63, 64, 65, 95, 96, 97, 127, 128, 129]


@pytest.fixture(scope="module")
def files(tmp_path_factory):
    return boundary_files(tmp_path_factory.mktemp("tsw"), BOUNDARY_LENGTHS, seed=1996, large=3 * 1024 * 1024 + 21)


# A key shorter than every block, one of exactly 64 bytes (used unchanged by the 64-byte-block
# variants, hashed first by both Snefrus) and one longer than every block.
KEYS = ["Quillon key", "K" * 64, "k" * 40 + "-long-key-" + "y" * 50]


@pytest.mark.parametrize("key", KEYS, ids=["short-key", "block-key", "long-key"])
def test_matches_php(files, key):
    if not have("php"):
        pytest.skip("php is not installed")
    got = qln_keyed_results(ALGORITHMS, files, key)
    for algo_id, (display, php_name) in ALGORITHMS.items():
        if php_name is not None:
            assert_matches_php(got, algo_id, display, php_name, files, key)


@pytest.mark.parametrize("key", KEYS, ids=["short-key", "block-key", "long-key"])
def test_snefru128_matches_rhash(files, key):
    if not have("rhash"):
        pytest.skip("rhash is not installed")
    got = qln_keyed_results(ALGORITHMS, files, key)
    display = ALGORITHMS["snefru-128"][0]
    for path, want in zip(files, tool_digests(["rhash", "--snefru128"], files)):
        assert got[(path.name, display)] == want, f"snefru-128 of {path.stat().st_size} bytes"
    # HMAC through rhash costs four processes per file: check the boundary files only (PHP has no
    # Snefru-128).
    for path in files[:len(BOUNDARY_LENGTHS)]:
        want_hmac = rhash_hmac("--snefru128", SNEFRU128_BLOCK, key.encode(), path.read_bytes())
        assert got[(path.name, "HMAC-" + display)] == want_hmac, f"hmac:snefru-128 of {path.stat().st_size} bytes"
