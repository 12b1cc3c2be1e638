"""Adler-32, FNV, MurmurHash3, xxHash, SHA-3, Keccak and SHAKE on random files against independent
implementations: PHP's hash()/hash_hmac(), `openssl dgst` (SHAKE) and PyCryptodome (Keccak, SHA-3,
SHAKE and their HMACs)."""
import functools

import pytest

from oracle import boundary_files, have, php_digests, qln_results, tool_digests

# catalogue id -> display name
FAST = {
    "adler32": "Adler-32", "fnv1-32": "FNV-1 32", "fnv1a-32": "FNV-1a 32", "fnv1-64": "FNV-1 64",
    "fnv1a-64": "FNV-1a 64", "murmur3-32": "Murmur 32", "murmur3-128": "Murmur 128", "xxh32": "xxHash32",
    "xxh64": "xxHash64",
}
FAST_PHP = {
    "adler32": "adler32", "fnv1-32": "fnv132", "fnv1a-32": "fnv1a32", "fnv1-64": "fnv164", "fnv1a-64": "fnv1a64",
    "murmur3-32": "murmur3a", "murmur3-128": "murmur3f", "xxh32": "xxh32", "xxh64": "xxh64",
}
SHA3 = {"sha3-224": "SHA3 224", "sha3-256": "SHA3 256", "sha3-384": "SHA3 384", "sha3-512": "SHA3 512"}
KECCAK = {"keccak-224": "Keccak 224", "keccak-256": "Keccak 256", "keccak-384": "Keccak 384",
          "keccak-512": "Keccak 512"}
# catalogue id -> (display name, openssl digest, output bytes)
SHAKE = {"shake-128": ("SHAKE128 (256 bit)", "-shake128", 32), "shake-256": ("SHAKE256 (512 bit)", "-shake256", 64)}
ALL = {**FAST, **SHA3, **KECCAK, **{k: v[0] for k, v in SHAKE.items()}}
# Sponge rate = HMAC block size of the SHA-3 and Keccak rows.
RATE = {"224": 144, "256": 136, "384": 104, "512": 72}

# Every sponge rate (72, 104, 136, 144, 168) minus one, exactly and plus one; Murmur and xxHash
# tails and stripes up to two 32-byte stripes; Adler-32's 5,552-byte runs.
BOUNDARY_LENGTHS = sorted(
    set(range(0, 34)) | {63, 64, 65}
    | {r + d for r in (72, 104, 136, 144, 168) for d in (-1, 0, 1)} | {2 * 136, 5551, 5552, 5553, 11104, 11105})
# Longer than the 72- and 104-byte blocks (hashed first), shorter than the 136- and 144-byte ones.
HMAC_KEY = "Quillon sponge key " * 6


@pytest.fixture(scope="module")
def files(tmp_path_factory):
    return boundary_files(tmp_path_factory.mktemp("fastkeccak"), BOUNDARY_LENGTHS, seed=1950,
                          large=5 * 1024 * 1024 + 13)


@pytest.fixture(scope="module")
def got(files):
    """{(file name, display name): hex} for all 19 variants and the HMACs of SHA-3 and Keccak, in one run."""
    results = qln_results(ALL, files, "--hmac", HMAC_KEY)
    assert len(results) == (len(ALL) + len(SHA3) + len(KECCAK)) * len(files)
    return results


def check(files, got, display, wanted, what):
    for path, want in zip(files, wanted, strict=True):
        assert got[(path.name, display)] == want, f"{what} of {path.stat().st_size} bytes"


def test_fast_hashes_match_php(files, got):
    if not have("php"):
        pytest.skip("php is not installed")
    for algo, display in FAST.items():
        check(files, got, display, php_digests(FAST_PHP[algo], files), algo)


def test_sha3_and_its_hmac_match_php(files, got):
    if not have("php"):
        pytest.skip("php is not installed")
    for algo, display in SHA3.items():
        check(files, got, display, php_digests(algo, files), algo)
        check(files, got, "HMAC-" + display, php_digests(algo, files, hmac_key=HMAC_KEY.encode()), "hmac:" + algo)


def test_shake_matches_openssl(files, got):
    if not have("openssl"):
        pytest.skip("openssl is not installed")
    for algo, (display, option, size) in SHAKE.items():
        wanted = tool_digests(["openssl", "dgst", option, "-xoflen", str(size), "-r"], files)
        assert all(len(w) == 2 * size for w in wanted)
        check(files, got, display, wanted, algo)


def hmac_over(new_hash, block_size, key, data):
    """RFC 2104 HMAC with the hash that new_hash() creates (the Keccak objects have no HMAC of their own)."""
    if len(key) > block_size:
        key = new_hash().update(key).digest()
    key = key.ljust(block_size, b"\0")
    inner = new_hash().update(bytes(b ^ 0x36 for b in key)).update(data).digest()
    return new_hash().update(bytes(b ^ 0x5C for b in key)).update(inner).hexdigest()


def test_sponge_family_and_its_hmac_match_pycryptodome(files, got):
    """Keccak (the padding before the standard), SHA-3, SHAKE and HMAC over Keccak and SHA-3."""
    try:
        from Cryptodome.Hash import HMAC, SHA3_224, SHA3_256, SHA3_384, SHA3_512, SHAKE128, SHAKE256, keccak
    except ImportError:
        pytest.skip("python3-pycryptodome is not installed")
    sha3 = {"224": SHA3_224, "256": SHA3_256, "384": SHA3_384, "512": SHA3_512}
    key = HMAC_KEY.encode()
    # The HMAC helper agrees with the library's own HMAC, which has no Keccak of its own to offer.
    assert hmac_over(SHA3_256.new, RATE["256"], key, b"abc") == HMAC.new(key, b"abc", digestmod=SHA3_256).hexdigest()
    datas = [p.read_bytes() for p in files]
    for bits, module in sha3.items():
        algo = "sha3-" + bits
        check(files, got, SHA3[algo], [module.new(d).hexdigest() for d in datas], algo)
        check(files, got, "HMAC-" + SHA3[algo], [HMAC.new(key, d, digestmod=module).hexdigest() for d in datas],
              "hmac:" + algo)
        algo = "keccak-" + bits
        new_keccak = functools.partial(keccak.new, digest_bits=int(bits))
        check(files, got, KECCAK[algo], [new_keccak().update(d).hexdigest() for d in datas], algo)
        check(files, got, "HMAC-" + KECCAK[algo], [hmac_over(new_keccak, RATE[bits], key, d) for d in datas],
              "hmac:" + algo)
    for algo, module in (("shake-128", SHAKE128), ("shake-256", SHAKE256)):
        display, _, size = SHAKE[algo]
        check(files, got, display, [module.new(d).read(size).hex() for d in datas], algo)
