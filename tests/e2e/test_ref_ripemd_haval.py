"""RIPEMD and HAVAL, plain and HMAC, against PHP's hash() and hash_hmac() on random files."""
import pytest

from oracle import assert_matches_php, boundary_files, have, qln_keyed_results

# catalogue id -> (PHP algorithm name, display name)
ALGORITHMS = {
    "ripemd-128": ("ripemd128", "RIPEMD 128"),
    "ripemd-160": ("ripemd160", "RIPEMD 160"),
    "ripemd-256": ("ripemd256", "RIPEMD 256"),
    "ripemd-320": ("ripemd320", "RIPEMD 320"),
}
for _bits in (128, 160, 192, 224, 256):
    for _passes in (3, 4, 5):
        ALGORITHMS[f"haval-{_bits}-{_passes}"] = (f"haval{_bits},{_passes}", f"HAVAL {_bits},{_passes}")

# Lengths around the 64-byte (RIPEMD) and 128-byte (HAVAL) padding boundaries, random lengths up to
# a few thousand bytes, and one multi-megabyte file that the run hashes with its helper threads.
BOUNDARY_LENGTHS = [0, 1, 55, 56, 63, 64, 65, 117, 118, 127, 128, 129, 245, 246, 256]


@pytest.fixture(scope="module")
def files(tmp_path_factory):
    return boundary_files(tmp_path_factory.mktemp("ripemd_haval"), BOUNDARY_LENGTHS, seed=1505,
                          large=3 * 1024 * 1024 + 77)


# A key shorter than every block size, and one longer than HAVAL's 128-byte block (hashed first).
@pytest.mark.parametrize("key", ["Quillon key", "k" * 60 + "-long-key-" + "y" * 80])
def test_ripemd_haval_match_php(files, key):
    if not have("php"):
        pytest.skip("php is not installed")
    got = qln_keyed_results(ALGORITHMS, files, key)
    for algo_id, (php_name, display) in ALGORITHMS.items():
        assert_matches_php(got, algo_id, display, php_name, files, key)
