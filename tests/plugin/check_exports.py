"""Checks what the viewer's export wrote, against hashes computed here independently.
Prints PASS/FAIL lines like the test host."""
import csv
import hashlib
import json
import os
import sys
import zlib

folder = sys.argv[1]
exports = os.path.join(folder, "exports")
data = open(os.path.join(folder, "small.txt"), "rb").read()
results = []


def check(ok, name):
    results.append(ok)
    print(("PASS " if ok else "FAIL ") + name)


try:
    doc = json.load(open(os.path.join(exports, "small.txt.json"), encoding="utf-8"))
    check(doc["size"] == len(data) and doc["file"].endswith("\\small.txt")
          and doc["hashes"]["SHA2 256"] == hashlib.sha256(data).hexdigest()
          and doc["hashes"]["SHA3 256"] == hashlib.sha3_256(data).hexdigest(),
          "exported JSON parses and holds the file, size and hashes")
except (OSError, ValueError, KeyError) as e:
    check(False, f"exported JSON parses and holds the file, size and hashes ({e})")

try:
    rows = list(csv.reader(open(os.path.join(exports, "small.txt.csv"), encoding="utf-8", newline="")))
    check(rows[0] == ["file", "size", "algorithm", "hash"]
          and ["small.txt", str(len(data)), "MD5", hashlib.md5(data).hexdigest()] in rows,
          "exported CSV reads back with the MD5 row")
except (OSError, IndexError) as e:
    check(False, f"exported CSV reads back with the MD5 row ({e})")

for ext, fn in (("sha1", hashlib.sha1), ("sha256", hashlib.sha256), ("sha512", hashlib.sha512)):
    try:
        text = open(os.path.join(exports, "small.txt." + ext), "rb").read()
        check(text == (fn(data).hexdigest() + " *small.txt\n").encode(), f"exported .{ext} is one md5sum-style line")
    except OSError:
        check(False, f"exported .{ext} is one md5sum-style line")

raw = open(os.path.join(exports, "small.txt.json"), "rb").read() if os.path.exists(
    os.path.join(exports, "small.txt.json")) else b""
check(not raw.startswith(b"\xef\xbb\xbf") and b"\r\n" not in raw, "exported JSON: UTF-8 without BOM, LF line ends")
# The verdicts of the checksum list sums/SHA256SUMS, exported from the list check: the JSON array
# qln --check -f json writes, worked out here from the list's own files.
try:
    want = json.load(open(os.path.join(folder, "sums", "verdicts.json.expected"), encoding="utf-8"))
    got = json.load(open(os.path.join(exports, "SHA256SUMS.json"), encoding="utf-8"))
    check(got == want, "exported list verdicts (JSON) are what qln --check -f json gives")
except (OSError, ValueError) as e:
    check(False, f"exported list verdicts (JSON) are what qln --check -f json gives ({e})")
try:
    rows = list(csv.reader(open(os.path.join(exports, "SHA256SUMS.csv"), encoding="utf-8", newline="")))
    check(rows[0] == ["file", "algorithm", "expected", "actual", "verdict"]
          and [[r[0], r[4]] for r in rows[1:]] == [[w["file"], w["verdict"]] for w in want]
          and rows[2][3] == want[1]["actual"],
          "exported list verdicts (CSV) read back row by row")
except (OSError, IndexError, NameError) as e:
    check(False, f"exported list verdicts (CSV) read back row by row ({e})")

print(f"{sum(results)} passed, {len(results) - sum(results)} failed")
