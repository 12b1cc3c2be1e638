"""CRC, SHA-1, SHA-2 and SM3 file digests of qln (plain and HMAC) against PHP, OpenSSL and a
bit-by-bit CRC model, on random inputs."""
import random
import subprocess

import pytest

from oracle import have, php_digests, qln_results, random_files

# Every length up to just over one SHA-512 block, lengths around the 64- and 128-byte blocks and the
# eight-byte CRC stride further out, random lengths up to about 3,000 bytes, and one file larger
# than the 2 MiB read chunk, which also takes the multi-threaded file run.
_RNG = random.Random(31337)
SMALL = sorted(set(range(0, 140)) | {447, 448, 449, 511, 512, 513, 1023, 1024, 1025, 2047, 2048, 2049}
               | {_RNG.randrange(260, 3100) for _ in range(40)})
BIG = 2 * 1024 * 1024 + 1000 * 3 + 5
LENGTHS = SMALL + [BIG]

# Printable keys, since qln takes the key from its command line: a short one, and one longer than
# the largest block (128 bytes), which HMAC first hashes.
KEYS = {
    "short": "k3y-" + "".join(_RNG.choice("abcdefghijklmnopqrstuvwxyz0123456789") for _ in range(12)),
    "long": "".join(_RNG.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789") for _ in range(150)),
}

# qln id, qln display name, PHP hash() name.
SHA_ROWS = [
    ("sha1", "SHA1 160", "sha1"),
    ("sha2-224", "SHA2 224", "sha224"),
    ("sha2-256", "SHA2 256", "sha256"),
    ("sha2-384", "SHA2 384", "sha384"),
    ("sha2-512", "SHA2 512", "sha512"),
    ("sha2-512-224", "SHA2 512/224", "sha512/224"),
    ("sha2-512-256", "SHA2 512/256", "sha512/256"),
]
SM3_ROW = ("sm3", "SM3 256")

# qln id, display name, then the model: width, polynomial (normal form), reflected, init, final XOR.
CRC_MODELS = [
    ("crc16", "CRC16 (ARC)", 16, 0x8005, True, 0x0000, 0x0000),
    ("crc16-ccitt", "CRC16 (CCITT-FALSE)", 16, 0x1021, False, 0xFFFF, 0x0000),
    ("crc64", "CRC64 (ECMA-182)", 64, 0x42F0E1EBA9EA3693, False, 0, 0),
    ("crc64-xz", "CRC64 (XZ)", 64, 0x42F0E1EBA9EA3693, True, (1 << 64) - 1, (1 << 64) - 1),
]
CRC_PHP = [("crc32", "CRC32", "crc32"), ("crc32b", "CRC32b", "crc32b"),
           ("crc32c", "CRC32C (Castagnoli)", "crc32c")]


@pytest.fixture(scope="module")
def inputs(tmp_path_factory):
    return random_files(tmp_path_factory.mktemp("crcsha"), LENGTHS, seed=4242)


def compare(inputs, got, display, expected, label):
    values = [got.get((p.name, display)) for p in inputs]
    mismatches = [(p.stat().st_size, g, e) for p, g, e in zip(inputs, values, expected) if g != e]
    assert not mismatches, f"{label} differs (length, qln, reference): {mismatches[:5]}"


def php_available():
    if not have("php"):
        return False
    probe = subprocess.run(["php", "-r", "echo hash('crc32c', '123456789');"], capture_output=True)
    return probe.returncode == 0 and probe.stdout == b"e3069283"


def openssl_has_sm3():
    if not have("openssl"):
        return False
    return subprocess.run(["openssl", "dgst", "-sm3"], input=b"", capture_output=True).returncode == 0


# ---- CRCs ----

def reflect(value, bits):
    out = 0
    for _ in range(bits):
        out = (out << 1) | (value & 1)
        value >>= 1
    return out


def crc_bitwise(model, data):
    """The CRC register of the textbook model: MSB first, one polynomial step per message bit."""
    width, poly, reflected, init, xor_out = model
    mask, top = (1 << width) - 1, 1 << (width - 1)
    reg = init
    for byte in data:
        reg ^= (reflect(byte, 8) if reflected else byte) << (width - 8)
        for _ in range(8):
            reg = ((reg << 1) ^ poly) & mask if reg & top else (reg << 1) & mask
    if reflected:
        reg = reflect(reg, width)
    return reg ^ xor_out


def crc_bytewise(model, data):
    """The same model a byte at a time, with each table entry made by the bitwise steps; only for
    the big file, where eight Python steps per bit would take too long."""
    width, poly, reflected, init, xor_out = model
    mask, top, shift = (1 << width) - 1, 1 << (width - 1), width - 8
    table = []
    for i in range(256):
        reg = i << shift
        for _ in range(8):
            reg = ((reg << 1) ^ poly) & mask if reg & top else (reg << 1) & mask
        table.append(reg)
    rev = [reflect(i, 8) for i in range(256)]
    reg = init
    for byte in data:
        reg = ((reg << 8) & mask) ^ table[(reg >> shift) ^ (rev[byte] if reflected else byte)]
    if reflected:
        reg = reflect(reg, width)
    return reg ^ xor_out


def test_crc_models_against_bitwise_reference(inputs):
    got = qln_results([m[0] for m in CRC_MODELS], inputs)
    for algo, display, *model in CRC_MODELS:
        width = model[0]
        # Check values of the CRC catalogue, so a wrong reference model cannot pass unnoticed.
        check = {"crc16": 0xBB3D, "crc16-ccitt": 0x29B1, "crc64": 0x6C40DF5F0B497347,
                 "crc64-xz": 0x995DC9BBDF1939FA}[algo]
        assert crc_bitwise(model, b"123456789") == check, algo
        expected = []
        for p in inputs:
            data = p.read_bytes()
            if len(data) > 4096:
                assert crc_bytewise(model, data[:4096]) == crc_bitwise(model, data[:4096]), algo
                value = crc_bytewise(model, data)
            else:
                value = crc_bitwise(model, data)
            expected.append(f"{value:0{width // 4}x}")
        compare(inputs, got, display, expected, algo)


def test_crc32_family_against_php(inputs):
    if not php_available():
        pytest.skip("php with hash('crc32c') not available")
    got = qln_results([r[0] for r in CRC_PHP], inputs)
    for algo, display, php_algo in CRC_PHP:
        compare(inputs, got, display, php_digests(php_algo, inputs), algo)


# ---- SHA-1, SHA-2 and SM3, plain and HMAC ----

@pytest.fixture(scope="module", params=sorted(KEYS))
def keyed_run(request, inputs):
    """One qln run over every file with all SHA rows and SM3, plain and HMAC, for one key."""
    key = KEYS[request.param]
    algos = [r[0] for r in SHA_ROWS] + [SM3_ROW[0]]
    return key, qln_results(algos, inputs, "--hmac", key)


def test_sha_rows_against_php(inputs, keyed_run):
    if not php_available():
        pytest.skip("php not available")
    key, got = keyed_run
    for algo, display, php_algo in SHA_ROWS:
        compare(inputs, got, display, php_digests(php_algo, inputs), algo)
        compare(inputs, got, "HMAC-" + display, php_digests(php_algo, inputs, key.encode()),
                f"hmac:{algo} with a key of {len(key)} bytes")


# QLN_CPU caps the code paths qln may take: the SHA-extension kernels without the AVX ones, the
# AVX2 SHA-512 kernel without AVX-512, and the portable code. A cap the processor lacks a feature
# of falls back further, to a path that is checked all the same.
NARROWER_PATHS = ["sse2,ssse3,sse4.1,sha", "sse2,avx,avx2,bmi2", "none"]


@pytest.mark.parametrize("cap", NARROWER_PATHS)
def test_sha_rows_on_narrower_paths_against_php(inputs, cap):
    if not php_available():
        pytest.skip("php not available")
    got = qln_results([r[0] for r in SHA_ROWS], inputs, env={"QLN_CPU": cap})
    for algo, display, php_algo in SHA_ROWS:
        compare(inputs, got, display, php_digests(php_algo, inputs), f"{algo} with QLN_CPU={cap}")


def openssl_sm3(paths, *extra):
    """`openssl dgst -sm3 -r` over all paths in one call; one hex digest per path, in order."""
    out = subprocess.run(["openssl", "dgst", "-sm3", *extra, "-r", *map(str, paths)],
                         capture_output=True, check=True).stdout.decode()
    lines = out.splitlines()
    assert len(lines) == len(paths)
    return [line.split()[0].lower() for line in lines]


def test_sm3_against_openssl(inputs, keyed_run):
    if not openssl_has_sm3():
        pytest.skip("openssl without SM3")
    key, got = keyed_run
    algo, display = SM3_ROW
    compare(inputs, got, display, openssl_sm3(inputs), algo)
    compare(inputs, got, "HMAC-" + display, openssl_sm3(inputs, "-hmac", key),
            f"hmac:{algo} with a key of {len(key)} bytes")

