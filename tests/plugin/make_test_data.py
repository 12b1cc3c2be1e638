"""Makes the files the plug-in test host views, and expected.txt with their hashes computed by
Python's hashlib and zlib, an implementation independent of Quillon's."""
import base64
import hashlib
import json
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
    # The file the tests find computations running on: the host holds its reads part way (through
    # the test build of the plug-in), so its size only sets how small a share of it that is.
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

    # A checksum list whose files are in every state: OK, changed, missing, locked by the host while
    # it checks, a folder, and names in a sub-folder (one beyond the BMP).
    sums = os.path.join(folder, "sums")
    os.makedirs(os.path.join(sums, "sub"), exist_ok=True)
    os.makedirs(os.path.join(sums, "folder"), exist_ok=True)
    listed = {
        "ok.bin": b"listed and intact",
        "bad.bin": b"changed after the list was made",
        "locked.bin": b"held open by the host",
        "sub/inner.bin": b"in a sub-folder",
        "sub/\U0001F600.bin": b"a name beyond the BMP",
    }
    for name, data in listed.items():
        with open(os.path.join(sums, *name.split("/")), "wb") as f:
            f.write(data)
    sha = lambda data: hashlib.sha256(data).hexdigest()
    lines = [
        (sha(listed["ok.bin"]), "ok.bin"),
        (sha(b"what the list was made from"), "bad.bin"),
        (sha(b"gone"), "gone.bin"),
        (sha(listed["locked.bin"]), "locked.bin"),
        (sha(b""), "folder"),
        (sha(listed["sub/inner.bin"]), "sub/inner.bin"),
        (sha(listed["sub/\U0001F600.bin"]), "sub/\U0001F600.bin"),
    ]
    with open(os.path.join(sums, "SHA256SUMS"), "w", encoding="utf-8", newline="\n") as f:
        for digest, name in lines:
            f.write(f"{digest}  {name}\n")
    # What qln --check -f json writes for that list (the host locks locked.bin), for the export.
    verdicts = []
    for digest, name in lines:
        data = listed.get(name)
        actual = sha(data) if data is not None and name != "locked.bin" else None
        verdict = ("MISSING" if name == "gone.bin" else "ERROR" if name in ("locked.bin", "folder")
                   else "OK" if actual == digest else "MISMATCH")
        verdicts.append({"file": name, "algorithm": "sha2-256", "expected": digest, "actual": actual,
                         "verdict": verdict})
    with open(os.path.join(sums, "verdicts.json.expected"), "w", encoding="utf-8") as f:
        json.dump(verdicts, f)
    # A list that keeps a check busy while big.bin is held: the large file, named from outside the
    # list's folder, many times.
    slow = os.path.join(folder, "slow")
    os.makedirs(slow, exist_ok=True)
    with open(os.path.join(slow, "big.sha256"), "w", newline="\n") as f:
        for i in range(40):
            f.write("0" * 64 + "  ../big.bin\n")

    # Lists no check should choke on: a million lines, a binary file named as a list, a UTF-16 list
    # whose last character is cut in half, lines of a megabyte and of two.
    bad = os.path.join(folder, "badlists")
    os.makedirs(bad, exist_ok=True)
    intact = b"named by every bad list"
    with open(os.path.join(bad, "ok.bin"), "wb") as f:
        f.write(intact)
    with open(os.path.join(bad, "million.sha256"), "w", newline="\n") as f:
        f.write(sha(intact) + "  ok.bin\n")
        missing = sha(b"gone")
        for start in range(1, 1000000, 50000):
            f.write("".join(f"{missing}  n{i:07d}.bin\n" for i in range(start, min(start + 50000, 1000000))))
    noise, block = bytearray(), b"a binary file named as a list"
    while len(noise) < 65536:
        block = hashlib.sha512(block).digest()
        noise += block
    with open(os.path.join(bad, "x.md5"), "wb") as f:
        f.write(noise)
    with open(os.path.join(bad, "odd.sha256"), "wb") as f:
        f.write(("\ufeff" + sha(intact) + "  ok.bin\r\n" + missing + "  gone.bin\r\n").encode("utf-16-le") + b"\x00")
    with open(os.path.join(bad, "long.sha256"), "w", newline="\n") as f:
        f.write(sha(intact) + "  ok.bin\n")
        f.write(missing + "  " + "n" * (1000000 - 67) + "\n")  # a line of a megabyte, its line end included
        f.write(missing + "  " + "x" * (2 << 20) + "\n")  # longer than any checksum line
        f.write(missing + "  gone.bin\n")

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
