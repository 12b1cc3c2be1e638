#!/usr/bin/env python3
"""Writes the seed corpora under fuzz/corpus/<target>/: typical and awkward inputs of each kind.
Run again after changing it; the seeds are kept in the repository."""
import base64
import hashlib
import pathlib
import struct
import zlib

HERE = pathlib.Path(__file__).resolve().parent
CORPUS = HERE / "corpus"

TARGET = b"The quick brown fox jumps over the lazy dog\n"
MD5 = hashlib.md5(TARGET).hexdigest()
SHA1 = hashlib.sha1(TARGET).hexdigest()
SHA256 = hashlib.sha256(TARGET).hexdigest()
SHA512 = hashlib.sha512(TARGET).hexdigest()
CRC = "%08x" % (zlib.crc32(TARGET) & 0xFFFFFFFF)
SHA3 = hashlib.sha3_256(TARGET).hexdigest()
BLAKE2B = hashlib.blake2b(TARGET).hexdigest()
SHA256_B64 = base64.b64encode(hashlib.sha256(TARGET).digest()).decode()


def utf16(text):
    return b"\xff\xfe" + text.encode("utf-16-le")


def write(target, name, data):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


LINES = {
    "md5sum": f"{MD5}  data.bin\n".encode(),
    "binary": f"{MD5} *data.bin\n".encode(),
    "bsd": f"SHA256 (data.bin) = {SHA256}\n".encode(),
    "bsd-dash": f"SHA-256 (data.bin) = {SHA256}\r\n".encode(),
    "bsd-sha3": f"SHA3-256 (data.bin) = {SHA256}\n".encode(),
    "sfv": f"; comment\ndata file.bin {CRC.upper()}\n".encode(),
    "utf16": utf16(f"{SHA1}  sub\\data.bin\r\n"),
    "utf8bom": b"\xef\xbb\xbf" + f"{SHA512}  data.bin\n".encode(),
    "ansi": b"d41d8cd98f00b204e9800998ecf8427e  caf\xe9.txt\n",
    "paren-name": f"{MD5}  a (b) = c\n".encode(),
    "openssl": f"SHA256(data.bin)= {SHA256}\nMD5(a b)= {MD5}\n".encode(),
    "base64": f"{SHA256_B64}  data.bin\nSHA256 (data.bin) = {SHA256_B64}\n".encode(),
    "one-space": f"{MD5} data.bin\n{MD5} *star.bin\n{MD5}  two.bin\n".encode(),
    "utf16be": b"\xfe\xff" + f"{SHA1}  data.bin\r\n{CRC}  x\r".encode("utf-16-be"),
    "escaped-ends": f"\\{MD5}  line end\\r\n\\{SHA1}  a\\nb\\\\\n".encode(),
    "crlf-last": f"{MD5}  a.bin\r\n{MD5}  b.bin\r".encode(),
    "unknown-tag": f"BLAKE2b-256 (data.bin) = {SHA256}\nWHIRLPOOL (x) = zz\n".encode(),
    "bare": f"{MD5.upper()}\n".encode(),
    "no-name": f"{MD5} *\n{MD5}  \n{MD5}\t\n".encode(),
    "comments": b"# hash list\n\n;x\n   \t\n",
    "non-bmp": f"{MD5}  \U0001F600.bin\n".encode(),
    "odd-utf16": b"\xff\xfe" + "ab".encode("utf-16-le") + b"c",
    "escaped": f"\\{MD5}  back\\\\slash\\nname.bin\n".encode(),
    "escaped-bsd": f"\\SHA256 (a\\rb) = {SHA256}\n".encode(),
    "bsd-padded": f"MD5   (data.bin) = {MD5}\nCRC32 (data.bin) = {CRC}\n".encode(),
    "bsd-catalogue": f"BLAKE2b (data.bin) = {BLAKE2B}\nSHA2-256 (x) = {SHA256}\n".encode(),
}
for name, data in LINES.items():
    write("fuzz_checksum_line", name, data)

HASHES = [
    "  ABCDEF  ", "abcd ef01", "abc def01", "AB:CD:EF", "AB-CD-EF", "quick fox", "0x1234abcd",
    f"{MD5} *data.bin", f"SHA256 (data.bin) = {SHA256}", f"{SHA1[:8]}-{SHA1[8:16]}", "\u3000" + CRC + "\ufeff",
    "AB:CD:EF:01", " 90 01 50 98 3c ", "ab:cd ef:01",
    # Lines tools print around a hash, and values that are not one hash.
    f"SHA2-256(c.der)= {':'.join(SHA256[i:i + 2] for i in range(0, 64, 2))}",
    f"sha256 Fingerprint={':'.join(SHA256[i:i + 2] for i in range(0, 64, 2)).upper()}",
    f"data.bin: {' '.join(SHA1[i:i + 4] for i in range(0, 40, 4)).upper()}",
    f"XXH3_{SHA1[:16]}  data.bin", f"data.bin {CRC}", f"SHA1 160: {SHA1}", "1112837078 4 abc.txt",
    f"{MD5} {MD5}", f"{MD5}  a.bin\n{SHA1}  b.bin",
]
for i, text in enumerate(HASHES):
    write("fuzz_normalize_hash", f"ascii-{i}", b"\x00" + text.encode("latin-1", "replace"))
    write("fuzz_normalize_hash", f"utf16-{i}", b"\x01" + text.encode("utf-16-le"))

INIS = {
    "plain": b"[Font]\nFace=Consolas\nSize=10\n[Display]\nBase64=0\n[Algorithms]\nmd5=1\nsha2-256=0\n",
    "odd-spacing": b"  [ font ]  \r\n  SIZE   =  12 \r\n\tface=\"Lucida Console\"\r\n[ALGORITHMS]\nMD5 = 7\n",
    "utf16": utf16("[Font]\r\nFace=\u00c9cran\r\n[Hmac]\r\nKey=dpapi:AAAA\r\n"),
    "utf8bom": b"\xef\xbb\xbf[Display]\nUppercase=1\n",
    "numbers": b"[Font]\nSize=99999999999\nWeight=-2147483649\nItalic=0x1\n[Display]\nBase64=-0\n",
    "broken": b"[Font\nSize\n=3\n[]\n=\n;[Display]\n[Display]]\nAutoCompute=\n",
    "dup": b"[Font]\nSize=5\n[Font]\nSize=6\nFace=B\n",
}
for name, data in INIS.items():
    write("fuzz_ini", name, data)

CLIS = [
    ["-a", "md5,sha1", "-f", "sum", "a.bin"],
    ["-f", "json", "-c", MD5, "x", "!missing", "?broken"],
    ["-f", "csv", "--hmac", "key", "-u", "-b", "a", "b"],
    ["--verify", "-q", "dir/a.bin"],
    ["-a", "md5,,sha1", "-a", "all", "-f", "text", "one"],
    ["-c", "AB-CD-EF", "-a", "crc32b", "-"],
    ["-x"], ["-h"], ["--version"], ["-l", "file"], ["-a"], ["-f", "TEXT", "a"],
    ["-c", "not-a-hash", "a"], [],
    ["-C", f"{MD5}  x"],
    ["--check", "-f", "json", "--ignore-missing", f"{SHA1}  !gone\n{MD5} *?broken", "-"],
    ["-C", "--strict", "-q", "-a", "sha1", f"SHA1 (y) = {SHA1}\r\nnot a line"],
]
for i, args in enumerate(CLIS):
    write("fuzz_cli", f"args-{i}", b"\x00".join(a.encode() for a in args))


def folder(target, *files):
    out = bytes([len(target)]) + target
    for name, content in files:
        out += bytes([len(name)]) + name + struct.pack("<H", len(content)) + content
    return out


FOLDERS = {
    "own-md5": [(b"data.bin.md5", f"{MD5}\n".encode())],
    "sums": [(b"SHA256SUMS", f"{SHA256}  data.bin\n".encode()), (b"data.bin.sfv", f"data.bin {CRC}\n".encode())],
    "bsd-tag": [(b"CHECKSUMS.txt", f"SHA1 (DATA.BIN) = {SHA1}\n".encode())],
    "utf16-list": [(b"sha512sums", utf16(f"{SHA512} *sub\\data.bin\r\n"))],
    "wrong": [(b"data.bin.md5", f"{SHA1}\n".encode()), (b"md5sums", f"{MD5[:-1]}0  data.bin\n".encode())],
    "mixed": [(b"x.md5", f"{MD5}\n".encode()), (b"data.bin.crc", f"{CRC}  data.bin\n".encode()),
              (b"notes.txt", b"nothing")],
    "folder-parts": [(b"SHA256SUMS", f"{SHA256[::-1]}  old/data.bin\n{SHA256}  ./data.bin\n".encode())],
    "tags": [(b"checksums", f"CRC32   (data.bin) = {CRC}\n".encode()),
             (b"data.bin.sha256", f"SHA3-256 (data.bin) = {SHA3}\n".encode()),
             (b"md5sums", f"BLAKE2b (DATA.BIN) = {BLAKE2B}\n".encode())],
    "escaped": [(b"sha1sums", f"\\{SHA1}  sub\\\\data.bin\n".encode())],
}
for name, files in FOLDERS.items():
    write("fuzz_verify_folder", name, folder(TARGET, *files))


def check_list(choice, listing, *files):
    out = bytes([choice]) + struct.pack("<H", len(listing)) + listing
    for name, content in files:
        out += bytes([len(name)]) + name + struct.pack("<H", len(content)) + content
    return out


BLAKE3_OF_EMPTY = "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262"
CHECK_LISTS = {
    "sums": (0, f"{SHA256}  data.bin\n{SHA256}  gone\n{SHA256[::-1]}  other\n".encode()),
    "md5-crlf": (1, f"{MD5} *data.bin\r\n# comment\r\n{SHA1}  data.bin\r\n".encode()),
    "sfv": (2, f"; made by hand\ndata.bin {CRC.upper()}\nother 00000000\n".encode()),
    "bsd-tags": (5, f"MD5 (data.bin) = {MD5}\nSHA3-256 (other) = {SHA3}\nBLAKE2b (data.bin) = {BLAKE2B}\n".encode()),
    "utf16": (0, utf16(f"{SHA256}  data.bin\r\n{SHA256}  sub\\data.bin\r\n") + b"x"),
    "escaped": (0, f"\\{SHA256}  data\\\\bin\n\\{SHA256}  data.bin\n".encode()),
    "chosen": (0x85, f"{BLAKE3_OF_EMPTY}  other\n{SHA256}  data.bin\n".encode()),
    # Lines whose algorithm only the hash's length tells ("hashes" fixes none).
    "guessed": (5, f"{SHA256}  data.bin\n{MD5}  data.bin\n{SHA256[::-1]}  other\n{CRC}  data.bin\n"
                   f"{BLAKE3_OF_EMPTY}  other\n".encode()),
    # Names found only another way, or read as something else than a file of the folder.
    "fallbacks": (5, f"{SHA256}  .\\data.bin\n{SHA256}  data.bin \t\n{SHA256}  -\n{SHA256}  .\n"
                     f"{SHA256}  /dev/null\n{SHA256}  a\\b\n{SHA256}  spaced \n{SHA256}\n{SHA256}  \n".encode(),
                  (b"a\\b", TARGET), (b"spaced ", b"x"), (b"spaced", TARGET)),
    "one-space": (5, f"{MD5} data.bin\n{MD5} *data.bin\n".encode()),
    "utf16be": (0, b"\xfe\xff" + f"{SHA256}  data.bin\r\n{SHA256}  other\r\n".encode("utf-16-be")),
    "nothing-usable": (0, f"# none\n{SHA1}  data.bin\nBLAKE2b-256 (data.bin) = {SHA256}\n".encode()),
}
for name, (choice, listing, *extra) in CHECK_LISTS.items():
    write("fuzz_check_list", name, check_list(choice, listing, (b"data.bin", TARGET), (b"other", b""), *extra))


PATTERNS = {
    "star": (b"*.tmp", b"a.tmp"),
    "path": (b"build/*.o", b"build/x.o"),
    "deep": (b"a/*/c", b"a/b/x/c"),
    "bracket": (b"[!a-c]?[]]", b"d-]"),
    "escape": (b"\\*\\[x]", b"*[x]"),
    "unclosed": (b"[ab", b"[ab"),
    "stars": (b"*a*a*a*b", b"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"),
}
for name, (pattern, text) in PATTERNS.items():
    write("fuzz_name_patterns", name, pattern + b"\0" + text)

NAME_LISTS = {
    "lines": b"\0a.txt\nb c.txt\n\nd/e.bin\n",
    "crlf": b"\0a.txt\r\nb.txt\r\n\r\n",
    "utf16": b"\0" + utf16("a.txt\r\n\u00e9.txt\r\n"),
    "nul": b"\1a.txt\0b\nc\0\0last",
    "nul-ended": b"\1a\0b\0",
    "nul-in-line": b"\0a\0b\nc\n",
}
for name, listing in NAME_LISTS.items():
    write("fuzz_name_lists", name, listing)
