"""Wildcards in file arguments: on Windows qln expands them itself, since cmd.exe and PowerShell
pass `*.iso` on as typed; on POSIX the shell has expanded them before qln starts, so a `*` that
reaches qln is part of a name. Python's subprocess passes every argument on unexpanded, as those
shells do."""
import hashlib
import hmac

import pytest

from conftest import RUNNER, host_path, run_qln

WINDOWS = RUNNER == "wine"
windows_only = pytest.mark.skipif(not WINDOWS, reason="qln.exe expands wildcards; a POSIX shell expands them itself")

# Names and contents of the tree the wildcards run over. A name that starts with a dot is a
# hidden file to Wine, as to cmd's "dir". "[1].iso" would match "1.iso" as a glob of the POSIX
# kind; "？" is the full-width question mark, which a Windows name may hold.
FILES = {
    "a.bin": b"a", "B.bin": b"b", "ab.bin": b"ab", "\u00e9.bin": b"e", "\uff1f.bin": b"q", ".h.bin": b"h",
    "x.txt": b"x", "[1].iso": b"bracket", "1.iso": b"one",
    "d/b.bin": b"db", "d/c.bin": b"dc", "d/n.txt": b"dn",
    "sp ace/1.bin": b"s1",
    "sub.d/in.bin": b"in", "sub.d/deep/z.bin": b"z",
    "one.md5": None, "two.md5": None,
}


def md5(data):
    return hashlib.md5(data).hexdigest()


@pytest.fixture
def tree(tmp_path):
    for name, data in FILES.items():
        path = tmp_path / name
        path.parent.mkdir(parents=True, exist_ok=True)
        if data is not None:
            path.write_bytes(data)
    (tmp_path / "one.md5").write_text(f"{md5(b'a')}  a.bin\n")
    (tmp_path / "two.md5").write_text(f"{md5(b'b')}  B.bin\n")
    return tmp_path


def absolute(tree, name):
    """A name of the tree as an absolute path with Windows separators (Z:\\...)."""
    return host_path(tree) + "\\" + name.replace("/", "\\")


# Each case: the arguments with wildcards, and the same run with the names the expansion stands
# for typed out. The matches of one pattern come in the byte order of their UTF-8 names (upper
# case before lower, "é" after ASCII, as a walk of -r lists them), each written as the pattern's
# folder part followed by the name found; arguments keep their order.
EXPANSIONS = [
    (["*.bin"], [".h.bin", "B.bin", "a.bin", "ab.bin", "\u00e9.bin", "\uff1f.bin"]),
    (["*.BIN"], [".h.bin", "B.bin", "a.bin", "ab.bin", "\u00e9.bin", "\uff1f.bin"]),
    (["?.bin"], ["B.bin", "a.bin", "\u00e9.bin", "\uff1f.bin"]),
    (["d\\*.bin"], ["d\\b.bin", "d\\c.bin"]),
    (["d/*.bin"], ["d/b.bin", "d/c.bin"]),
    (["d\\*"], ["d\\b.bin", "d\\c.bin", "d\\n.txt"]),
    (["x.txt", "d\\?.bin", "a.bin"], ["x.txt", "d\\b.bin", "d\\c.bin", "a.bin"]),
    (["--", "d\\*.bin", "x.txt"], ["--", "d\\b.bin", "d\\c.bin", "x.txt"]),
    (["*.iso"], ["1.iso", "[1].iso"]),
    # A folder that matches is a folder named: an error without -r, walked with -r.
    (["*.d"], ["sub.d"]),
    (["-r", "*.d", "x.*"], ["-r", "sub.d", "x.txt"]),
    (["--check", "*.md5"], ["--check", "one.md5", "two.md5"]),
]


@windows_only
@pytest.mark.parametrize("patterns, names", EXPANSIONS)
@pytest.mark.parametrize("form", ["text", "json"])
def test_wildcards_stand_for_the_names_they_match(tree, patterns, names, form):
    # The text form names each file of several ("File: d\\b.bin"), json each file or verdict.
    expanded = run_qln("-f", form, "-a", "md5", *patterns, cwd=tree)
    typed = run_qln("-f", form, "-a", "md5", *names, cwd=tree)
    assert (expanded.status, expanded.out, expanded.err) == (typed.status, typed.out, typed.err)
    assert expanded.out + expanded.err


@windows_only
def test_sum_lines_name_each_match_as_a_typed_name(tree):
    # Each match as if typed, with the pattern's folder part, as sha256sum writes the names it is given.
    r = run_qln("-f", "sum", "-a", "md5", "d\\*.bin", cwd=tree)
    assert (r.status, r.text) == (0, f"{md5(b'db')} *d\\b.bin\n{md5(b'dc')} *d\\c.bin\n")
    r = run_qln("-a", "md5", "d\\*.bin", cwd=tree)
    assert r.text == f"File: d\\b.bin\nMD5: {md5(b'db')}\n\nFile: d\\c.bin\nMD5: {md5(b'dc')}\n\n"


@windows_only
def test_absolute_pattern_with_a_blank_in_a_folder(tree):
    pattern = absolute(tree, "sp ace/*.bin")
    r = run_qln("-a", "md5", pattern)
    assert (r.status, r.text, r.err) == (0, f"MD5: {md5(b's1')}\n", b"")
    r = run_qln("-f", "sum", "-a", "md5", pattern, absolute(tree, "d/?.bin"))
    assert r.text == (f"{md5(b's1')} *{absolute(tree, 'sp ace/1.bin')}\n{md5(b'db')} *{absolute(tree, 'd/b.bin')}\n"
                      f"{md5(b'dc')} *{absolute(tree, 'd/c.bin')}\n")


@windows_only
@pytest.mark.parametrize("name, data", [("[1].iso", b"bracket"), ("\uff1f.bin", b"q")])
def test_a_name_without_wildcards_is_that_file(tree, name, data):
    r = run_qln("-f", "sum", "-a", "md5", name, cwd=tree)
    assert (r.status, r.text, r.err) == (0, f"{md5(data)} *{name}\n", b"")


@windows_only
def test_a_pattern_that_matches_nothing_is_reported_in_its_turn(tree):
    r = run_qln("-f", "sum", "-a", "md5", "a.bin", "*.none", "B.bin", cwd=tree)
    assert r.status == 1
    assert r.text == f"{md5(b'a')} *a.bin\n{md5(b'b')} *B.bin\n"
    assert r.err == b"qln: *.none: no file matches\n"
    r = run_qln("-a", "md5", "*.none", cwd=tree)
    assert (r.status, r.out, r.err) == (1, b"", b"qln: *.none: no file matches\n")
    # As an unreadable file does, it counts as an error, and a mismatch anywhere still gives 2.
    for names in (["a.bin", "*.none"], ["*.none", "a.bin"]):
        assert run_qln("-q", "-a", "md5", "-c", "00" * 16, *names, cwd=tree).status == 2, names
    # A list given as a pattern that matches nothing is a list that cannot be read.
    r = run_qln("--check", "*.none", "one.md5", cwd=tree)
    assert (r.status, r.text, r.err) == (1, "OK: a.bin\n", b"qln: *.none: no file matches\n")
    # A folder part that is not there says so with the system's reason.
    r = run_qln("-a", "md5", "nosuch\\*.bin", cwd=tree)
    assert r.status == 1 and r.out == b""
    assert r.err.startswith(b"qln: nosuch\\*.bin: ") and r.err.count(b"\n") == 1
    assert b"no file matches" not in r.err


@windows_only
def test_wildcards_only_in_the_last_component(tree):
    # As the C runtime's expansion: a wildcard in a folder part leaves the argument as typed, and
    # opening it says why; so does a name no file may have, which matches nothing.
    typed_error = run_qln("-a", "md5", "d*\\b.bin", cwd=tree)
    assert typed_error.status == 1 and typed_error.err.startswith(b"d*\\b.bin: ")
    r = run_qln("-a", "md5", "bad|name?.bin", cwd=tree)
    assert r.status == 1 and r.err.startswith(b"bad|name?.bin: ")


@windows_only
def test_option_values_are_never_expanded(tree):
    r = run_qln("-f", "sum", "-a", "md5", "--hmac", "*.bin", "a.bin", cwd=tree)
    key_hmac = hmac.new(b"*.bin", b"a", "md5").hexdigest()
    assert r.text == f"{md5(b'a')} *a.bin  (MD5)\n{key_hmac} *a.bin  (HMAC-MD5)\n"
    r = run_qln("--check", "one.md5", "--unlisted", "s*", cwd=tree)
    assert r.status == 1 and b"qln: s*: " in r.err and b"UNLISTED" not in r.out


@pytest.mark.skipif(WINDOWS, reason="natively the shell expands wildcards")
def test_natively_a_wildcard_reaching_qln_is_a_name(tree):
    r = run_qln("-a", "md5", "*.bin", cwd=tree)
    assert (r.status, r.out, r.err) == (1, b"", b"*.bin: No such file or directory\n")
    (tree / "?.bin").write_bytes(b"literal")
    r = run_qln("-f", "sum", "-a", "md5", "?.bin", cwd=tree)
    assert (r.status, r.text, r.err) == (0, f"{md5(b'literal')} *?.bin\n", b"")
