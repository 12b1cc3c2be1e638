"""Makes the files the plug-in test host views, and expected.txt with their hashes computed by
Python's hashlib and zlib, an implementation independent of Quillon's."""
import base64
import hashlib
import os
import random
import sys
import zlib

DEFAULTS = [  # display name, hashlib constructor (the algorithms enabled by default)
    ("CRC32b", None),
    ("MD5", hashlib.md5),
    ("SHA1 160", hashlib.sha1),
    ("SHA2 256", hashlib.sha256),
    ("SHA2 512", hashlib.sha512),
    ("SHA3 256", hashlib.sha3_256),
]


def digests(data):
    out = {}
    for name, ctor in DEFAULTS:
        out[name] = (zlib.crc32(data) & 0xFFFFFFFF).to_bytes(4, "big") if ctor is None else ctor(data).digest()
    return out


def main(folder):
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(20240605)
    files = {
        "data.bin": rng.randbytes(3_000_000),
        "small.txt": b"The quick brown fox jumps over the lazy dog",
        "empty.bin": b"",
        "locked.bin": b"locked",
        "d\u00e4t\u00e4.bin": b"ANSI name",
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    # Large enough that a computation is still running when the tests interrupt it.
    with open(os.path.join(folder, "big.bin"), "wb") as f:
        f.truncate(192 * 1024 * 1024)
    os.makedirs(os.path.join(folder, "folder"), exist_ok=True)
    if os.path.exists(os.path.join(folder, "vanished.bin")):
        os.remove(os.path.join(folder, "vanished.bin"))

    target = rng.randbytes(70_000)
    files["target.bin"] = target
    d = digests(target)
    for sub in ("verify", "verify2"):
        os.makedirs(os.path.join(folder, sub), exist_ok=True)
        with open(os.path.join(folder, sub, "target.bin"), "wb") as f:
            f.write(target)
    with open(os.path.join(folder, "verify", "target.bin.sha256"), "w", newline="") as f:
        f.write(d["SHA2 256"].hex() + " *target.bin\n")
    with open(os.path.join(folder, "verify2", "target.bin.md5"), "w", newline="") as f:
        f.write("00112233445566778899aabbccddeeff  target.bin\n")
    with open(os.path.join(folder, "verify2", "target.bin.sfv"), "w", newline="") as f:
        f.write("; made by the tests\r\ntarget.bin " + d["CRC32b"].hex().upper() + "\r\n")
    # Five checksum files, one of them wrong: more than the viewer gives a line each.
    os.makedirs(os.path.join(folder, "verify5"), exist_ok=True)
    with open(os.path.join(folder, "verify5", "target.bin"), "wb") as f:
        f.write(target)
    lists = {
        "md5": "00112233445566778899aabbccddeeff  target.bin\n",
        "sha1": d["SHA1 160"].hex() + "  target.bin\n",
        "sha256": d["SHA2 256"].hex() + "  target.bin\n",
        "sha512": d["SHA2 512"].hex() + "  target.bin\n",
        "sfv": "target.bin " + d["CRC32b"].hex() + "\r\n",
    }
    for extension, text in lists.items():
        with open(os.path.join(folder, "verify5", "target.bin." + extension), "w", newline="") as f:
            f.write(text)

    exports = os.path.join(folder, "exports")
    if os.path.isdir(exports):
        for name in os.listdir(exports):
            os.remove(os.path.join(exports, name))

    with open(os.path.join(folder, "expected.txt"), "w", encoding="utf-8", newline="\n") as f:
        for name, data in files.items():
            for display, digest in digests(data).items():
                f.write(f"{name}|{display}|{digest.hex()}\n")
            f.write(f"{name}|#SHA1 160 base64|{base64.b64encode(hashlib.sha1(data).digest()).decode()}\n")
            f.write(f"{name}|#MD5 base64|{base64.b64encode(hashlib.md5(data).digest()).decode()}\n")


if __name__ == "__main__":
    main(sys.argv[1])
