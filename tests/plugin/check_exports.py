"""Checks what the viewer's export wrote, against hashes computed here independently.
Prints PASS/FAIL lines like the test host."""
import csv
import hashlib
import json
import os
import subprocess
import sys
import tempfile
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

# The bad lists: the rows the viewer found in each are the lines qln --check finds usable, its
# verdicts those qln --check gives. qln runs from an empty folder, so that names are found only
# beside the list, as the viewer finds them.
qln = sys.argv[2:]
bad = os.path.join(folder, "badlists")
try:
    found = dict(line.split() for line in open(os.path.join(exports, "badlists.txt"), encoding="utf-8"))
except (OSError, ValueError) as e:
    found = {}
    check(False, f"the viewer wrote the rows it found in the bad lists ({e})")


def qln_verdicts(name):
    """The JSON objects qln --check -f json writes for a list, one a line, as text."""
    with tempfile.TemporaryDirectory() as empty:
        run = subprocess.Popen(qln + ["--check", "-f", "json", os.path.join(bad, name)], cwd=empty,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        objects = [line.strip().rstrip(b",") for line in run.stdout if line.lstrip().startswith(b"{")]
        run.wait()
    return objects


if qln and found:
    million = qln_verdicts("million.sha256")
    check(found.get("million.sha256") == str(len(million)) == "1000000"
          and json.loads(million[0])["verdict"] == "OK",
          "a million-line list: the viewer's rows are the lines qln --check uses")
    check(found.get("x.md5") == "0" and qln_verdicts("x.md5") == [],
          "x.md5: neither the viewer nor qln --check finds a usable line")
    for name in ("odd.sha256", "long.sha256"):
        try:
            want = [json.loads(o) for o in qln_verdicts(name)]
            got = json.load(open(os.path.join(exports, name.split(".")[0] + ".json"), encoding="utf-8"))
            # A name of a megabyte is judged by each system's own limits; which lines are usable is not.
            same = [g["file"] for g in got] == [w["file"] for w in want] and all(
                g == w for g, w in zip(got, want) if len(w["file"]) < 4096)
            check(found.get(name) == str(len(want)) and same,
                  f"{name}: the viewer's rows and verdicts are those of qln --check")
        except (OSError, ValueError) as e:
            check(False, f"{name}: the viewer's rows and verdicts are those of qln --check ({e})")
elif not qln:
    check(False, "a qln to hold the bad lists against (give its command after the data folder)")

print(f"{sum(results)} passed, {len(results) - sum(results)} failed")
