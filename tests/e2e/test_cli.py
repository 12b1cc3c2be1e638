"""qln's command line: options, messages, exit statuses, output formats and checks, end to end."""
import hmac
import json
import os
import pathlib
import re
import shutil
import subprocess

import pytest

from conftest import BIN, RUNNER, host_path, run_qln

ABC_MD5 = "900150983cd24fb0d6963f7d28e17f72"
ABC_MD4 = "a448017aaf21d8525fc10ae87aa6729d"
ABC_SHA256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"
EMPTY_MD5 = "d41d8cd98f00b204e9800998ecf8427e"
# The version as the project() line of CMakeLists.txt writes it, the one place it is kept.
VERSION = re.search(r"project\(Quillon VERSION ([0-9.]+)",
                    (pathlib.Path(__file__).resolve().parents[2] / "CMakeLists.txt").read_text()).group(1)


def help_text():
    r = run_qln("--help")
    assert r.status == 0
    return r.out


@pytest.fixture
def files(tmp_path):
    (tmp_path / "abc.txt").write_bytes(b"abc")
    (tmp_path / "empty.bin").write_bytes(b"")
    return tmp_path


def test_help_text_is_exact():
    out = help_text().decode()
    lines = out.split("\n")
    assert len(lines) == 59 and lines[-1] == ""
    assert lines[0] == f"Quillon {VERSION} - file hash calculator"
    assert lines[57] == "Exit codes: 0 ok, 1 error, 2 hash mismatch."
    assert "\r" not in out


@pytest.mark.parametrize("args, status, stdout, stderr", [
    ([], 1, "HELP", b""),
    (["-u"], 1, "HELP", b""),
    (["-h"], 0, "HELP", b""),
    (["/?"], 0, "HELP", b""),
    (["nosuchfile", "-h"], 0, "HELP", b""),
    (["-h", "-x"], 0, "HELP", b""),
    (["-x", "-h"], 1, b"", b"unknown option -x\n"),
    (["-a"], 1, b"", b"missing value for -a\n"),
    (["--algo"], 1, b"", b"missing value for --algo\n"),
    (["file", "--compare"], 1, b"", b"missing value for --compare\n"),
    (["--upperr", "file"], 1, b"", b"unknown option --upperr\n"),
    (["-uy", "file"], 1, b"", b"unknown option -uy\n"),
    (["--upper=1", "file"], 1, b"", b"unknown option --upper=1\n"),
    (["--formats=text", "file"], 1, b"", b"unknown option --formats=text\n"),
    (["-f", "TEXT", "file"], 1, b"", b"unknown format 'TEXT'\n"),
    (["-f", "xml", "-a", "nosuch", "name"], 1, b"", b"unknown format 'xml'\n"),
    (["-a", "md5, sha1", "file"], 1, b"", b"unknown algorithm ' sha1' (see --list)\ndid you mean 'sha1'?\n"),
    (["-a", "hmac:md5", "file"], 1, b"", b"unknown algorithm 'hmac:md5' (see --list)\n"),
    (["-c", "not-a-hash", "file"], 1, b"", b"the --compare value is not a hash\n"),
    (["-c", "0x1234", "file"], 1, b"", b"the --compare value is not a hash\n"),
    # A list that names nothing is refused as an empty -c is, in every mode: a script whose variable
    # came out empty fails instead of running the default algorithms.
    (["-a", "", "file"], 1, b"", b"the --algo list is empty\n"),
    (["--algo=", "file"], 1, b"", b"the --algo list is empty\n"),
    (["-a", ",", "file"], 1, b"", b"the --algo list is empty\n"),
    (["-a", ",,", "--check", "list"], 1, b"", b"the --algo list is empty\n"),
    (["-a", " ", "file"], 1, b"", b"unknown algorithm ' ' (see --list)\n"),
])
def test_usage(args, status, stdout, stderr):
    r = run_qln(*args)
    assert r.status == status, r
    assert r.out == (help_text() if stdout == "HELP" else stdout)
    assert r.err == stderr


KERNEL_FAMILIES = ["SHA-1", "SHA-256", "SHA-512", "SM3", "CRC", "CRC-32C", "BLAKE3", "BLAKE3 short-run", "XXH3"]


@pytest.mark.parametrize("cap, paths", [
    # The portable code everywhere; SSE2, which every x86-64 processor has, for XXH3 alone.
    ("none", {}),
    ("sse2", {"XXH3": "sse2"}),
])
def test_version_then_the_kernel_each_family_runs(cap, paths):
    r = run_qln("--version", "file", env={"QLN_CPU": cap})
    assert (r.status, r.err) == (0, b""), r
    lines = r.text.split("\n")
    assert lines[0] == f"qln {VERSION}"
    assert lines[1:] == [f"{family} kernel: {paths.get(family, 'portable')}" for family in KERNEL_FAMILIES] + [""]


def test_version_names_a_path_for_every_family():
    """Without a cap each family names its path by the feature names QLN_CPU takes."""
    r = run_qln("--version")
    assert r.status == 0, r
    lines = r.text.split("\n")
    assert lines[0] == f"qln {VERSION}" and lines[-1] == ""
    known = {"portable", "sha", "avx512", "avx2", "pclmul", "sse4.2", "sse2", "ssse3"}
    for family, line in zip(KERNEL_FAMILIES, lines[1:-1], strict=True):
        name, path = line.split(" kernel: ")
        assert name == family and path in known, line


def test_listing_is_the_catalogue_in_order():
    r = run_qln("-l", "file")
    assert r.status == 0
    rows = [line.split("\t") for line in r.text.split("\n")[:-1]]
    assert len(rows) == 76
    assert rows[0] == ["crc32", "CRC32", "[CRC]"]
    assert rows[73] == ["streebog-512", "Streebog 512", "[Streebog]"]
    assert rows[74:] == [["xxh3-64", "xxHash3 64", "[xxHash]"], ["xxh3-128", "xxHash3 128", "[xxHash]"]]
    ids = [row[0] for row in rows]
    assert len(ids) == len(set(ids))
    assert ["md4", "MD4", "[MD]"] in rows and ["ed2k", "eD2k/eMule", "[eDonkey]"] in rows


def test_text_format_single_and_several_files(files):
    abc = host_path(files / "abc.txt")
    r = run_qln("-a", "md5,,md4", abc)
    assert (r.status, r.text) == (0, f"MD5: {ABC_MD5}\nMD4: {ABC_MD4}\n")
    empty = host_path(files / "empty.bin")
    r = run_qln("-a", "md5,md5", abc, empty)
    assert r.text == (f"File: {abc}\nMD5: {ABC_MD5}\nMD5: {ABC_MD5}\n\n"
                      f"File: {empty}\nMD5: {EMPTY_MD5}\nMD5: {EMPTY_MD5}\n\n")


# Each command line in its GNU spelling, and the same in the spelling every version took.
@pytest.mark.parametrize("spelled, plain", [
    (["-ub", "-amd5"], ["-u", "-b", "-a", "md5"]),
    (["--algo=md5", "--format=sum"], ["-a", "md5", "-f", "sum"]),
    (["-fsum", "-amd5,sha1"], ["-f", "sum", "-a", "md5,sha1"]),
    (["-qamd5", "-c", ABC_MD5], ["-q", "-a", "md5", "-c", ABC_MD5]),
    (["-uqc", ABC_MD5.upper(), "-a", "md5"], ["-u", "-q", "-c", ABC_MD5.upper(), "-a", "md5"]),
    (["--compare=" + ABC_MD5, "-a", "md5"], ["-c", ABC_MD5, "-a", "md5"]),
    (["--hmac=k=v", "-amd5"], ["--hmac", "k=v", "-a", "md5"]),
    (["-a", "md5", "-asha1"], ["-a", "sha1"]),  # the last -a wins
    (["-c", "-qr"], ["--compare", "-qr"]),  # a value is never taken apart
])
def test_gnu_option_spellings(files, spelled, plain):
    abc = host_path(files / "abc.txt")
    got, want = run_qln(*spelled, abc), run_qln(*plain, abc)
    assert (got.status, got.out, got.err) == (want.status, want.out, want.err)
    assert b"unknown option" not in got.err


def test_an_option_after_double_dash_is_a_file(files):
    r = run_qln("-a", "md5", "--", "-qr", cwd=files)
    assert r.status == 1 and r.err.startswith(b"-qr: "), r


@pytest.mark.parametrize("key_file, key", [
    (b"secret", b"secret"),
    (b"secret\n", b"secret"),
    (b"secret\r\n", b"secret"),
    (b"secret\n\n", b"secret\n"),  # one line break only
    (b"secret\r", b"secret\r"),  # a lone CR is no line break
    (b"\x00\xff key", b"\x00\xff key"),
])
def test_hmac_key_from_a_file(files, key_file, key):
    (files / "k").write_bytes(key_file)
    want = "HMAC-MD5: " + hmac.new(key, b"abc", "md5").hexdigest() + "\n"
    r = run_qln("-a", "md5", "--hmac-file", host_path(files / "k"), host_path(files / "abc.txt"))
    assert r.status == 0 and r.out.decode().endswith(want), r
    r = run_qln("-a", "md5", "--hmac-file=-", host_path(files / "abc.txt"), input=key_file)
    assert r.status == 0 and r.out.decode().endswith(want), r


@pytest.mark.parametrize("key_file, args, message", [
    (b"\n", [], b"the --hmac-file key is empty\n"),
    (b"", [], b"the --hmac-file key is empty\n"),
    (b"secret", ["--hmac", "other"], b"--hmac and --hmac-file do not go together\n"),
    (b"secret", ["-C"], b"--check takes no --compare, --verify, --hmac or -r, and prints text, json or jsonl\n"),
])
def test_hmac_key_file_refused(files, key_file, args, message):
    (files / "k").write_bytes(key_file)
    r = run_qln("-a", "md5", "--hmac-file", host_path(files / "k"), *args, host_path(files / "abc.txt"))
    assert (r.status, r.out, r.err) == (1, b"", message)


def test_hmac_key_never_shown(files):
    """Neither a mismatch, nor standard input asked twice, nor a missing file shows the key."""
    (files / "k").write_bytes(b"sekrit-key\n")
    abc = host_path(files / "abc.txt")
    runs = [
        run_qln("-a", "md5", "--hmac-file", host_path(files / "k"), "-c", "0" * 32, abc),
        run_qln("-a", "md5", "--hmac-file", "-", "-", input=b"sekrit-key\n"),
        run_qln("-a", "md5", "--hmac-file", host_path(files / "k"), "-f", "json", abc, host_path(files / "none")),
    ]
    assert [r.status for r in runs] == [2, 1, 1]
    assert runs[1].err == b"standard input holds the --hmac-file key; it cannot also be a file to hash\n"
    for r in runs:
        assert b"sekrit" not in r.out + r.err


def test_failing_file_prints_only_its_error_and_run_goes_on(files):
    missing = host_path(files / "missing.bin")
    abc = host_path(files / "abc.txt")
    r = run_qln("-a", "md5", missing, abc)
    assert r.status == 1
    assert r.text == f"File: {abc}\nMD5: {ABC_MD5}\n\n"
    err = r.err.decode()
    assert err.startswith(missing + ": ") and err.endswith("\n") and err.count("\n") == 1
    r = run_qln("-a", "md5", host_path(files))  # a folder
    assert r.status == 1 and r.out == b"" and r.err.decode().startswith(host_path(files) + ": ")


def test_sum_format_and_text_forms(files):
    abc = host_path(files / "abc.txt")
    # The name as given, as sha256sum writes it.
    assert run_qln("-f", "sum", "-a", "md5", abc).text == f"{ABC_MD5} *{abc}\n"
    assert run_qln("-f", "sum", "-a", "md5", "-u", abc).text == f"{ABC_MD5.upper()} *{abc}\n"
    assert run_qln("-f", "sum", "-a", "md5", "-b", abc).text == f"kAFQmDzST7DWlj99KOF/cg== *{abc}\n"
    r = run_qln("-f", "sum", "-a", "md5", "--hmac", "key", abc)
    assert r.text == (f"{ABC_MD5} *{abc}  (MD5)\n"
                      f"d2fe98063f876b03193afb49b4979591 *{abc}  (HMAC-MD5)\n")


def test_sum_output_reads_back_with_coreutils(files):
    if RUNNER != "native" or not shutil.which("sha256sum"):
        pytest.skip("native coreutils check")
    r = run_qln("-f", "sum", "-a", "sha2-256", "abc.txt", "empty.bin", cwd=files)
    (files / "list.sha256").write_bytes(r.out)
    check = subprocess.run(["sha256sum", "-c", "list.sha256"], cwd=files, capture_output=True)
    assert check.returncode == 0, check


def test_compare(files):
    abc = host_path(files / "abc.txt")
    r = run_qln("-a", "md5", "-c", ABC_MD5.upper(), abc)
    assert (r.status, r.text) == (0, f"MD5: {ABC_MD5}\nOK: {abc}\n")
    r = run_qln("-a", "md5", "-c", ABC_SHA256, abc)  # explicit -a: nothing added, so it fails
    assert (r.status, r.text) == (2, f"MD5: {ABC_MD5}\nMISMATCH: {abc}\n")
    # An empty value or key would check nothing, and a script whose variable came out empty would
    # pass: both are refused.
    for option, message in (("-c", b"the --compare value is empty\n"), ("--hmac", b"the --hmac key is empty\n")):
        r = run_qln("-q", "-a", "md5", option, "", abc)
        assert (r.status, r.out, r.err) == (1, b"", message), r
    r = run_qln("-a", "md5", "--hmac", "key", "-q", "-c", "d2fe98063f876b03193afb49b4979591", abc)
    assert (r.status, r.out) == (0, b"")


# The status tells the worst that happened, in any order of the files: a mismatch anywhere is 2,
# though a file before or after it could not be read; an unreadable file alone is 1.
@pytest.mark.parametrize("mode", ["compare", "verify"])
@pytest.mark.parametrize("quiet", [[], ["-q"]])
@pytest.mark.parametrize("order, status", [
    (["tampered", "missing"], 2),
    (["missing", "tampered"], 2),
    (["good", "tampered", "missing", "good"], 2),
    (["missing", "good"], 1),
    (["good", "missing"], 1),
    (["good", "tampered"], 2),
    (["good"], 0),
])
def test_exit_status_is_the_worst_event(files, mode, quiet, order, status):
    (files / "good").write_bytes(b"abc")
    (files / "tampered").write_bytes(b"abd")
    if mode == "compare":
        check = ["-c", ABC_MD5]
    else:
        check = ["--verify"]
        for name in ("good", "tampered"):
            (files / f"{name}.md5").write_text(f"{ABC_MD5}  {name}\n")
    r = run_qln(*quiet, "-a", "md5", *check, *(host_path(files / name) for name in order))
    assert r.status == status, r
    if quiet:
        assert r.out == b""


def test_csv_header_once_before_first_hashed_file(files):
    abc = host_path(files / "abc.txt")
    r = run_qln("-f", "csv", "-a", "md5", host_path(files / "missing"), abc, abc)
    assert r.status == 1
    assert r.out.count(b"file,size,algorithm,hash\r\n") == 1
    assert r.out.startswith(b"file,size,algorithm,hash\r\n")
    assert r.out.count(ABC_MD5.encode()) == 2


def test_json_is_one_array(files):
    abc = host_path(files / "abc.txt")
    r = run_qln("-f", "json", "-a", "md5,sha2-256", abc, host_path(files / "empty.bin"))
    data = json.loads(r.text)
    assert len(data) == 2
    r = run_qln("-f", "json", "-a", "md5", host_path(files / "missing"))
    assert (r.status, r.out) == (1, b"[\n\n]\n")
    r = run_qln("-f", "json", "-q", "-a", "md5", abc)
    assert (r.status, r.out) == (0, b"[\n\n]\n")


def test_verify(files):
    abc = host_path(files / "abc.txt")
    r = run_qln("--verify", "-a", "md5", abc)
    assert (r.status, r.text, r.err) == (1, f"MD5: {ABC_MD5}\nNO CHECKSUM FILE: {abc}\n", b"no file was verified\n")
    r = run_qln("--verify", "-q", "-a", "md5", abc)
    assert (r.status, r.out, r.err) == (1, b"", b"no file was verified\n")
    (files / "abc.txt.sha256").write_text(f"{ABC_SHA256}  abc.txt\n")
    (files / "abc.txt.md5").write_text(f"{'0' * 32} *abc.txt\n")
    r = run_qln("--verify", "-a", "crc32b", abc)
    assert r.status == 2
    lines = r.text.splitlines()
    assert lines[0].startswith("CRC32b: ")
    assert sorted(l.split(":")[0] for l in lines[1:3]) == ["MD5", "SHA2 256"]
    assert f"OK: {abc} (abc.txt.sha256)" in lines and f"MISMATCH: {abc} (abc.txt.md5)" in lines


def test_verify_bare_name_looks_in_current_folder(files):
    (files / "abc.txt.sha256").write_text(f"{ABC_SHA256}  abc.txt\n")
    r = run_qln("--verify", "-a", "md5", "abc.txt", cwd=files)
    assert r.status == 0
    assert r.text == f"MD5: {ABC_MD5}\nSHA2 256: {ABC_SHA256}\nOK: abc.txt (abc.txt.sha256)\n"


def private_copy(tmp_path, ini_text):
    """qln copied into its own folder with a Quillon.ini beside it."""
    folder = tmp_path / "app"
    folder.mkdir()
    exe = folder / BIN.name
    shutil.copy2(BIN, exe)
    if ini_text is not None:
        (folder / "Quillon.ini").write_bytes(ini_text)
    return exe


@pytest.mark.parametrize("ini, args, status, expect", [
    (b"[Algorithms]\nmd5=0\ncrc32b=0\nsha1=0\nsha2-256=0\nsha2-512=0\nsha3-256=0\n", [], 1,
     b"no algorithm selected\n"),
    (b"[display]\nBASE64=2\n[Algorithms]\nmd5=7\ncrc32b=abc\nsha1=0\nsha2-256=0\nsha2-512=0\nsha3-256=0\n",
     [], 0, b"MD5: kAFQmDzST7DWlj99KOF/cg==\n"),
    ("\ufeff[Display]\r\nUppercase=1\r\n".encode("utf-16-le"), ["-a", "md5"], 0,
     f"MD5: {ABC_MD5.upper()}\n".encode()),
    (b"\xef\xbb\xbf[Algorithms]\nmd5=1\ncrc32b=0\nsha1=0\nsha2-256=0\nsha2-512=0\nsha3-256=0\n",
     ["-c", ABC_SHA256], 0, f"MD5: {ABC_MD5}\nSHA2 256: {ABC_SHA256}\n".encode()),
    (b"\x00\xff garbage \x81[[[\n=\n", ["-a", "md5"], 0, f"MD5: {ABC_MD5}\n".encode()),
    (b"[Display", ["-a", "md5"], 0, f"MD5: {ABC_MD5}\n".encode()),
])
def test_settings_file_beside_the_program(tmp_path, files, ini, args, status, expect):
    exe = private_copy(tmp_path, ini)
    r = run_qln(*args, host_path(files / "abc.txt"), bin_path=exe)
    assert r.status == status, r
    if status == 0:
        assert r.out.startswith(expect)
    else:
        assert r.err == expect


def test_finding_the_settings_writes_nothing(tmp_path, files):
    """qln only reads Quillon.ini: finding it creates or deletes nothing beside the program (the
    folder's modification time would move) or in the user's configuration folder."""
    exe = private_copy(tmp_path, None)
    config = tmp_path / "config"
    config.mkdir()
    os.utime(exe.parent, (1_000_000_000, 1_000_000_000))
    r = run_qln("-a", "md5", host_path(files / "abc.txt"), bin_path=exe, env={"XDG_CONFIG_HOME": str(config)})
    assert r.status == 0, r
    assert exe.parent.stat().st_mtime == 1_000_000_000
    assert list(config.iterdir()) == []


@pytest.mark.skipif(RUNNER == "wine", reason="the Windows user folder comes from the prefix, not the environment")
def test_settings_in_the_user_folder_are_read_when_none_is_beside_the_program(tmp_path, files):
    exe = private_copy(tmp_path, None)
    config = tmp_path / "config"
    (config / "Quillon").mkdir(parents=True)
    (config / "Quillon" / "Quillon.ini").write_bytes(b"[Display]\nUppercase=1\n")
    r = run_qln("-a", "md5", host_path(files / "abc.txt"), bin_path=exe, env={"XDG_CONFIG_HOME": str(config)})
    assert r.out == f"MD5: {ABC_MD5.upper()}\n".encode(), r


@pytest.mark.parametrize("name", ["\u00e9t\u00e9 \u65e5\u672c.txt", "smile \U0001F600.txt"])
def test_non_ascii_names_are_hashed_and_printed_in_utf8(tmp_path, name):
    f = tmp_path / name
    f.write_bytes(b"abc")
    r = run_qln("-f", "sum", "-a", "md5", host_path(f))
    assert (r.status, r.out) == (0, f"{ABC_MD5} *{host_path(f)}\n".encode("utf-8")), r
    r = run_qln("-a", "md5", host_path(f), host_path(tmp_path / "abc-missing"))
    assert f"File: {host_path(f)}\n".encode("utf-8") in r.out


def test_compare_adds_the_guessed_algorithm_once(files):
    abc = host_path(files / "abc.txt")
    r = run_qln("-c", ABC_SHA256, abc)  # sha2-256 is among the defaults: not added again
    names = [line.split(":")[0] for line in r.text.splitlines()]
    assert names.count("SHA2 256") == 1 and names[-1] == "OK"
    assert r.status == 0


def test_names_the_platform_rejects_fail_alone(files):
    abc = host_path(files / "abc.txt")
    bad = host_path(files) + ("\\" if RUNNER == "wine" else "/") + 'bad<na|me>?.txt'
    r = run_qln("-f", "sum", "-a", "md5", bad, abc)
    assert r.status == 1
    assert r.text == f"{ABC_MD5} *{abc}\n"
    assert r.err.decode().startswith(bad + ": ") and r.err.count(b"\n") == 1
