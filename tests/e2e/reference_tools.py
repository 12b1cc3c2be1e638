"""The independent implementation each algorithm's digests are compared with: one row per algorithm
and reference, with the inputs it runs on (lengths around the family's blocks, random lengths, and a
file large enough for the multi-threaded run), the HMAC keys it checks, and the narrower code paths
(QLN_CPU) qln is run on again. test_reference_digests.py is the one driver of the table."""
import functools
import pathlib
import random
import subprocess
from dataclasses import dataclass

from oracle import have, php_digests, rhash_hmac

# ---- Inputs: one folder of files per set ----

_RNG = random.Random(31337)
# Every length up to just over one SHA-512 block, lengths around the 64- and 128-byte blocks and the
# eight-byte CRC stride further out, random lengths up to about 3,000 bytes, and one file larger
# than the 2 MiB read chunk.
_CRC_SHA = sorted(set(range(0, 140)) | {447, 448, 449, 511, 512, 513, 1023, 1024, 1025, 2047, 2048, 2049}
                  | {_RNG.randrange(260, 3100) for _ in range(40)}) + [2 * 1024 * 1024 + 1000 * 3 + 5]
# Printable keys, since qln takes the key from its command line: a short one, and one longer than
# the largest block (128 bytes), which HMAC first hashes.
_SHA_KEYS = (
    "k3y-" + "".join(_RNG.choice("abcdefghijklmnopqrstuvwxyz0123456789") for _ in range(12)),
    "".join(_RNG.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789") for _ in range(150)),
)
# Around the 64- and 128-byte blocks and the 1,024-byte BLAKE3 chunk, random lengths up to a few
# chunks, and one file large enough for a deep BLAKE3 tree.
_BLAKE_RNG = random.Random(20240)
_BLAKE = ([0, 1, 63, 64, 65, 127, 128, 129, 1023, 1024, 1025, 2048, 2049, 3072, 4097]
          + [_BLAKE_RNG.randrange(0, 5000) for _ in range(25)] + [5 * 1024 * 1024 + 77])
# Every length of XXH3's short forms (0, 1-3, 4-8, 9-16, 17-128, 129-240) and of the first two 1 KiB
# blocks of 64-byte stripes; then around later blocks, 64 KiB, and a file hashed in several pieces.
_XXH3 = list(range(0, 2049)) + [2049, 3071, 3072, 3073, 4095, 4096, 4097, 16383, 16384, 16385, 65535, 65536, 65537,
                                (1 << 20) + 1, 5 * (1 << 20) + 13]


@dataclass(frozen=True)
class Inputs:
    """Files of random bytes: one per length in `lengths`; with `large`, `lengths` are boundary
    lengths, and 25 random lengths below 4,000 bytes and one file of `large` bytes follow them."""
    lengths: tuple
    seed: int
    large: int = 0

    def all_lengths(self):
        if not self.large:
            return list(self.lengths)
        rng = random.Random(self.seed)
        return list(self.lengths) + [rng.randrange(0, 4000) for _ in range(25)] + [self.large]

    def boundary_count(self):
        return len(self.lengths)

    def write(self, folder):
        rng = random.Random(self.seed)
        folder = pathlib.Path(folder)
        paths = []
        for i, n in enumerate(self.all_lengths()):
            p = folder / f"in{i:04d}.bin"
            p.write_bytes(rng.randbytes(n))
            paths.append(p)
        return paths


INPUTS = {
    "crc-sha": Inputs(tuple(_CRC_SHA), seed=4242),
    "blake": Inputs(tuple(_BLAKE), seed=8353),
    # Every sponge rate (72, 104, 136, 144, 168) minus one, exactly and plus one; Murmur and xxHash
    # tails and stripes up to two 32-byte stripes; Adler-32's 5,552-byte runs.
    "sponge-fast": Inputs(tuple(sorted(set(range(0, 34)) | {63, 64, 65} | {r + d for r in (72, 104, 136, 144, 168)
                                                                         for d in (-1, 0, 1)}
                                       | {2 * 136, 5551, 5552, 5553, 11104, 11105})), seed=1950,
                          large=5 * 1024 * 1024 + 13),
    # Around the 32-byte GOST and 64-byte Streebog blocks.
    "gost": Inputs((0, 1, 31, 32, 33, 63, 64, 65, 96, 127, 128, 129), seed=3411, large=3 * 1024 * 1024 + 45),
    # Around the 64-byte (RIPEMD) and 128-byte (HAVAL) padding boundaries.
    "ripemd-haval": Inputs((0, 1, 55, 56, 63, 64, 65, 117, 118, 127, 128, 129, 245, 246, 256), seed=1505,
                           large=3 * 1024 * 1024 + 77),
    # Around the 64-, 48- and 32-byte blocks and the padding limits inside them.
    "tiger-snefru-whirlpool": Inputs((0, 1, 31, 32, 33, 47, 48, 49, 55, 56, 57, 63, 64, 65, 95, 96, 97, 127, 128, 129),
                                     seed=1996, large=3 * 1024 * 1024 + 21),
    "xxh3": Inputs(tuple(_XXH3), seed=2019),
}

# Keys: a short one and a long one (hashed first by every variant), and for the 64-byte-block
# families one of exactly 64 bytes (used unchanged, hashed first by both Snefrus).
_GOST_KEYS = ("Quillon key", "k" * 40 + "-long-key-" + "y" * 50)
_RIPEMD_HAVAL_KEYS = ("Quillon key", "k" * 60 + "-long-key-" + "y" * 80)
_TSW_KEYS = ("Quillon key", "K" * 64, "k" * 40 + "-long-key-" + "y" * 50)
# Longer than the 72- and 104-byte sponge blocks (hashed first), shorter than the 136- and 144-byte ones.
_SPONGE_KEY = ("Quillon sponge key " * 6,)
# The SHA-extension kernels without the AVX ones, the AVX2 SHA-512 kernel without AVX-512, and the
# portable code. A cap the processor lacks a feature of falls back further, to a path that is
# checked all the same.
_NARROWER_PATHS = ("sse2,ssse3,sse4.1,sha", "sse2,avx,avx2,bmi2", "none")


# ---- References: each gives one lower-case hex digest per path, plain or keyed ----

class Php:
    """PHP's hash() and hash_hmac()."""

    def __init__(self, name):
        self.name, self.label = name, f"php {name}"

    def missing(self):
        if not have("php"):
            return "php is not installed"
        code = "echo in_array($argv[1], hash_algos()) ? 'yes' : 'no';"
        if subprocess.run(["php", "-r", code, "--", self.name], capture_output=True).stdout != b"yes":
            return f"this PHP has no {self.name}"
        return None

    def digests(self, paths, key=None, boundary=None):
        return php_digests(self.name, paths, hmac_key=None if key is None else key.encode())


class Openssl:
    """`openssl dgst` over all paths in one call, keyed with -hmac."""

    def __init__(self, *options):
        self.options, self.label = list(options), "openssl " + " ".join(options)

    def missing(self):
        if not have("openssl"):
            return "openssl is not installed"
        probe = subprocess.run(["openssl", "dgst", *self.options], input=b"", capture_output=True)
        return None if probe.returncode == 0 else f"openssl without {self.options[0]}"

    def digests(self, paths, key=None, boundary=None):
        keyed = [] if key is None else ["-hmac", key]
        out = subprocess.run(["openssl", "dgst", *self.options, *keyed, "-r", *map(str, paths)],
                             capture_output=True, check=True).stdout.decode()
        lines = out.splitlines()
        assert len(lines) == len(paths)
        return [line.split()[0].lower() for line in lines]


class Tool:
    """A program run once per file, its first field the digest. With `rhash_option` and `block`,
    HMAC goes through rhash as the hash; four processes per file, so over the boundary files only."""

    def __init__(self, *cmd, rhash_option=None, block=None):
        self.cmd, self.rhash_option, self.block, self.label = list(cmd), rhash_option, block, " ".join(cmd)

    def missing(self):
        return None if have(self.cmd[0]) else f"{self.cmd[0]} is not installed"

    def digests(self, paths, key=None, boundary=None):
        if key is not None:
            return [rhash_hmac(self.rhash_option, self.block, key.encode(), p.read_bytes()) for p in paths[:boundary]]
        return [subprocess.run([*self.cmd, str(p)], capture_output=True, check=True).stdout.decode().split()[0].lower()
                for p in paths]


class Xxhsum:
    """xxhsum over the whole folder in one call (thousands of files), whichever line form it writes."""

    def __init__(self, option):
        self.option, self.label = option, f"xxhsum {option}"

    def missing(self):
        return None if have("xxhsum") else "xxhsum is not installed"

    def digests(self, paths, key=None, boundary=None):
        out = subprocess.run(["xxhsum", self.option, *[p.name for p in paths]], cwd=paths[0].parent,
                             capture_output=True, check=True).stdout.decode()
        found = {}
        for line in out.splitlines():
            if " (" in line and ") = " in line:  # "XXH3 (name) = hash"
                name, digest = line.split(" (", 1)[1].rsplit(") = ", 1)
            else:  # "hash  name" or "XXH3_hash  name"
                digest, name = line.split("  ", 1)
                digest = digest.removeprefix("XXH3_")
            found[name] = digest
        return [found[p.name] for p in paths]


class CrcModel:
    """The textbook CRC: MSB first, one polynomial step per message bit (a byte at a time, with each
    table entry made by those steps, for the large file)."""

    def __init__(self, width, poly, reflected, init, xor_out, check):
        self.model, self.check, self.label = (width, poly, reflected, init, xor_out), check, "bitwise model"

    def missing(self):
        # The catalogue's check value of "123456789", so a wrong model cannot pass unnoticed.
        assert _crc_bitwise(self.model, b"123456789") == self.check
        return None

    def digests(self, paths, key=None, boundary=None):
        width = self.model[0]
        out = []
        for p in paths:
            data = p.read_bytes()
            if len(data) > 4096:
                assert _crc_bytewise(self.model, data[:4096]) == _crc_bitwise(self.model, data[:4096])
                value = _crc_bytewise(self.model, data)
            else:
                value = _crc_bitwise(self.model, data)
            out.append(f"{value:0{width // 4}x}")
        return out


def _reflect(value, bits):
    out = 0
    for _ in range(bits):
        out = (out << 1) | (value & 1)
        value >>= 1
    return out


def _crc_bitwise(model, data):
    width, poly, reflected, init, xor_out = model
    mask, top = (1 << width) - 1, 1 << (width - 1)
    reg = init
    for byte in data:
        reg ^= (_reflect(byte, 8) if reflected else byte) << (width - 8)
        for _ in range(8):
            reg = ((reg << 1) ^ poly) & mask if reg & top else (reg << 1) & mask
    if reflected:
        reg = _reflect(reg, width)
    return reg ^ xor_out


def _crc_bytewise(model, data):
    width, poly, reflected, init, xor_out = model
    mask, top, shift = (1 << width) - 1, 1 << (width - 1), width - 8
    table = []
    for i in range(256):
        reg = i << shift
        for _ in range(8):
            reg = ((reg << 1) ^ poly) & mask if reg & top else (reg << 1) & mask
        table.append(reg)
    rev = [_reflect(i, 8) for i in range(256)]
    reg = init
    for byte in data:
        reg = ((reg << 8) & mask) ^ table[(reg >> shift) ^ (rev[byte] if reflected else byte)]
    if reflected:
        reg = _reflect(reg, width)
    return reg ^ xor_out


class Pycryptodome:
    """PyCryptodome's SHA-3, Keccak (the padding before the standard) and SHAKE; HMAC by the
    library's own HMAC for SHA-3, by RFC 2104 over the hash for Keccak, whose rate is its block."""

    def __init__(self, kind, bits, rate=None, xof_bytes=None):
        self.kind, self.bits, self.rate, self.xof_bytes = kind, bits, rate, xof_bytes
        self.label = f"pycryptodome {kind}{bits}"

    def _modules(self):
        from Cryptodome.Hash import HMAC, SHA3_224, SHA3_256, SHA3_384, SHA3_512, SHAKE128, SHAKE256, keccak
        return HMAC, {"sha3": {224: SHA3_224, 256: SHA3_256, 384: SHA3_384, 512: SHA3_512},
                      "shake": {128: SHAKE128, 256: SHAKE256}}, keccak

    def missing(self):
        try:
            hmac_module, modules, _ = self._modules()
        except ImportError:
            return "python3-pycryptodome is not installed"
        # The RFC 2104 helper agrees with the library's own HMAC.
        sha3_256 = modules["sha3"][256]
        key = b"k" * 150
        assert _hmac_over(sha3_256.new, 136, key, b"abc") == hmac_module.new(key, b"abc", digestmod=sha3_256).hexdigest()
        return None

    def digests(self, paths, key=None, boundary=None):
        hmac_module, modules, keccak = self._modules()
        datas = [p.read_bytes() for p in paths]
        if self.kind == "keccak":
            new = functools.partial(keccak.new, digest_bits=self.bits)
            if key is not None:
                return [_hmac_over(new, self.rate, key.encode(), d) for d in datas]
            return [new().update(d).hexdigest() for d in datas]
        module = modules[self.kind][self.bits]
        if self.kind == "shake":
            return [module.new(d).read(self.xof_bytes).hex() for d in datas]
        if key is not None:
            return [hmac_module.new(key.encode(), d, digestmod=module).hexdigest() for d in datas]
        return [module.new(d).hexdigest() for d in datas]


def _hmac_over(new_hash, block_size, key, data):
    """RFC 2104 HMAC with the hash that new_hash() creates."""
    if len(key) > block_size:
        key = new_hash().update(key).digest()
    key = key.ljust(block_size, b"\0")
    inner = new_hash().update(bytes(b ^ 0x36 for b in key)).update(data).digest()
    return new_hash().update(bytes(b ^ 0x5C for b in key)).update(inner).hexdigest()


# ---- The table ----

@dataclass(frozen=True)
class Ref:
    algo: str                       # qln's catalogue id
    reference: object
    inputs: str                     # a key of INPUTS
    keys: tuple = ()                # HMAC keys compared with the reference's keyed digests
    caps: tuple = ()                # QLN_CPU values under which the plain digests are compared again


def _rows():
    rows = []
    add = rows.append
    # CRCs: the bitwise model, and PHP for the three CRC-32s.
    for algo, model in (("crc16", (16, 0x8005, True, 0, 0, 0xBB3D)),
                        ("crc16-ccitt", (16, 0x1021, False, 0xFFFF, 0, 0x29B1)),
                        ("crc64", (64, 0x42F0E1EBA9EA3693, False, 0, 0, 0x6C40DF5F0B497347)),
                        ("crc64-xz", (64, 0x42F0E1EBA9EA3693, True, (1 << 64) - 1, (1 << 64) - 1,
                                      0x995DC9BBDF1939FA))):
        add(Ref(algo, CrcModel(*model), "crc-sha"))
    for algo in ("crc32", "crc32b", "crc32c"):
        add(Ref(algo, Php(algo), "crc-sha"))
    # SHA-1, SHA-2 and SM3, plain and keyed, SHA on the narrower paths too.
    for algo, php in (("sha1", "sha1"), ("sha2-224", "sha224"), ("sha2-256", "sha256"), ("sha2-384", "sha384"),
                      ("sha2-512", "sha512"), ("sha2-512-224", "sha512/224"), ("sha2-512-256", "sha512/256")):
        add(Ref(algo, Php(php), "crc-sha", keys=_SHA_KEYS, caps=_NARROWER_PATHS))
    add(Ref("sm3", Openssl("-sm3"), "crc-sha", keys=_SHA_KEYS))
    # BLAKE2 and BLAKE3.
    add(Ref("blake2b-512", Openssl("-blake2b512"), "blake"))
    add(Ref("blake2s-256", Openssl("-blake2s256"), "blake"))
    add(Ref("blake3", Tool("b3sum", "--no-names"), "blake"))
    # The fast checksums, SHA-3, Keccak and SHAKE.
    for algo, php in (("adler32", "adler32"), ("fnv1-32", "fnv132"), ("fnv1a-32", "fnv1a32"), ("fnv1-64", "fnv164"),
                      ("fnv1a-64", "fnv1a64"), ("murmur3-32", "murmur3a"), ("murmur3-128", "murmur3f"),
                      ("xxh32", "xxh32"), ("xxh64", "xxh64")):
        add(Ref(algo, Php(php), "sponge-fast"))
    for bits, rate in ((224, 144), (256, 136), (384, 104), (512, 72)):
        add(Ref(f"sha3-{bits}", Php(f"sha3-{bits}"), "sponge-fast", keys=_SPONGE_KEY))
        add(Ref(f"sha3-{bits}", Pycryptodome("sha3", bits), "sponge-fast", keys=_SPONGE_KEY))
        add(Ref(f"keccak-{bits}", Pycryptodome("keccak", bits, rate=rate), "sponge-fast", keys=_SPONGE_KEY))
    for bits, size in ((128, 32), (256, 64)):
        add(Ref(f"shake-{bits}", Openssl(f"-shake{bits}", "-xoflen", str(size)), "sponge-fast"))
        add(Ref(f"shake-{bits}", Pycryptodome("shake", bits, xof_bytes=size), "sponge-fast"))
    # GOST R 34.11-94 and Streebog (rhash prints Streebog in qln's byte order).
    for algo in ("gost", "gost-crypto"):
        add(Ref(algo, Php(algo), "gost", keys=_GOST_KEYS))
    for bits in (256, 512):
        option = f"--gost12-{bits}"
        add(Ref(f"streebog-{bits}", Tool("rhash", option, rhash_option=option, block=64), "gost", keys=_GOST_KEYS))
    # RIPEMD and HAVAL.
    for bits in (128, 160, 256, 320):
        add(Ref(f"ripemd-{bits}", Php(f"ripemd{bits}"), "ripemd-haval", keys=_RIPEMD_HAVAL_KEYS))
    for bits in (128, 160, 192, 224, 256):
        for passes in (3, 4, 5):
            add(Ref(f"haval-{bits}-{passes}", Php(f"haval{bits},{passes}"), "ripemd-haval", keys=_RIPEMD_HAVAL_KEYS))
    # Tiger, Snefru and Whirlpool (PHP has only the 256-bit Snefru; rhash has both).
    for bits in (128, 160, 192):
        for passes in (3, 4):
            add(Ref(f"tiger-{bits}-{passes}", Php(f"tiger{bits},{passes}"), "tiger-snefru-whirlpool", keys=_TSW_KEYS))
    add(Ref("snefru-256", Php("snefru"), "tiger-snefru-whirlpool", keys=_TSW_KEYS))
    add(Ref("whirlpool", Php("whirlpool"), "tiger-snefru-whirlpool", keys=_TSW_KEYS))
    add(Ref("snefru-128", Tool("rhash", "--snefru128", rhash_option="--snefru128", block=48),
            "tiger-snefru-whirlpool", keys=_TSW_KEYS))
    # XXH3 on every short length.
    add(Ref("xxh3-64", Xxhsum("-H3"), "xxh3"))
    add(Ref("xxh3-64", Php("xxh3"), "xxh3"))
    add(Ref("xxh3-128", Xxhsum("-H2"), "xxh3"))
    add(Ref("xxh3-128", Php("xxh128"), "xxh3"))
    return rows


REFERENCES = _rows()
