"""--exclude: what a walk leaves out, by fnmatch's rules; find's -name as the oracle for names, the
rules of paths below the walked folder by hand; on Windows letter case ignored and "\\" a separator."""
import subprocess

import pytest

from conftest import RUNNER, host_path, run_qln

WINDOWS = RUNNER == "wine"
SEP = "\\" if WINDOWS else "/"

TREE = ["a.txt", "a.tmp", "b.TMP", ".git/config", ".git/objects/x", "src/.git", "src/main.c", "src/main.o",
        "build/x.o", "build/sub/y.o", "build/keep.txt", "dist/app", "src/dist/lib", "cache/c1", "src/cache",
        "[x].txt", "x.txt"]


@pytest.fixture
def tree(tmp_path):
    root = tmp_path / "t"
    for name in TREE:
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(name.encode())
    return tmp_path


def walked(tree, *patterns, root="t"):
    """The files `qln -r` hashes under `root` with the patterns, as paths below it with "/"."""
    args = []
    for p in patterns:
        args += ["--exclude", p]
    r = run_qln("-r", "-f", "sum", "-a", "md5", *args, root, cwd=tree)
    assert r.status == 0, r
    prefix = root.rstrip("/\\") + SEP
    return [line.split(" *", 1)[1][len(prefix):].replace(SEP, "/") for line in r.text.splitlines()]


def found(tree, *names):
    """What find leaves of the tree with `-name PATTERN -prune` for each pattern, in qln's walk order."""
    expr = []
    for n in names:
        expr += (["-o"] if expr else []) + ["-name", n]
    cmd = ["find", "t"] + (["("] + expr + [")", "-prune", "-o"] if expr else []) + ["-type", "f", "-print"]
    out = subprocess.run(cmd, cwd=tree, capture_output=True, check=True).stdout.decode().splitlines()
    return sorted((p[2:] for p in out), key=lambda p: p.encode())


@pytest.mark.parametrize("patterns", [
    [],
    ["*.tmp"],
    ["*.tmp", ".git"],
    ["*.o", "cache"],
    ["[.]*"],
    ["?.txt"],
    ["[!a]*.txt"],
    ["\\[x].txt"] if not WINDOWS else ["[[]x].txt"],
    ["*"],
])
def test_names_are_matched_at_any_depth_as_find_name_matches_them(tree, patterns):
    expected = found(tree, *patterns)
    if WINDOWS and "*.tmp" in patterns:
        expected.remove("b.TMP")  # the file system ignores case, and so does the pattern
    # find lists a folder's entries in its own order; qln's is the byte order of the path's parts.
    got = walked(tree, *patterns)
    assert sorted(got, key=lambda p: p.split("/")) == sorted(expected, key=lambda p: p.split("/"))
    assert got == sorted(got, key=lambda p: [part.encode() for part in p.split("/")])


@pytest.mark.parametrize("patterns, left_out", [
    (["build/*.o"], ["build/x.o"]),                 # "*" crosses no "/"
    (["build/*"], ["build/x.o", "build/sub/y.o", "build/keep.txt"]),  # a folder matched is not entered
    (["/dist"], ["dist/app"]),                       # from the top only
    (["dist"], ["dist/app", "src/dist/lib"]),        # a name, at any depth
    (["cache/"], ["cache/c1"]),                      # folders only: the file src/cache stays
    (["src/*.[co]"], ["src/main.c", "src/main.o"]),
    (["*/.git"], ["src/.git"]),
])
def test_paths_below_the_walked_folder(tree, patterns, left_out):
    everything = walked(tree)
    assert walked(tree, *patterns) == [p for p in everything if p not in left_out]


def test_the_walked_folder_is_where_paths_start(tree):
    # Named by another path, the tree's paths below it are the same.
    assert walked(tree, "build/*.o", root=host_path(tree / "t")) == [p for p in walked(tree) if p != "build/x.o"]
    assert walked(tree, "*.txt", root="t/build") == ["sub/y.o", "x.o"]


@pytest.mark.skipif(not WINDOWS, reason="Windows folds case and takes \\ as a separator")
def test_windows_patterns_fold_case_and_take_backslashes(tree):
    assert "b.TMP" not in walked(tree, "*.tmp")
    assert walked(tree, "BUILD\\*.O") == [p for p in walked(tree) if p != "build/x.o"]
    assert walked(tree, "Build/Sub") == [p for p in walked(tree) if p != "build/sub/y.o"]


def test_exclude_needs_a_walk(tree):
    r = run_qln("--exclude", "*.tmp", "-a", "md5", "t/a.tmp", cwd=tree)
    assert (r.status, r.err) == (1, b"--exclude goes with -r or --unlisted\n")
    # Files named are hashed as named, whatever the patterns.
    r = run_qln("-r", "--exclude", "*.tmp", "-f", "sum", "-a", "md5", "t" + SEP + "a.tmp", cwd=tree)
    assert r.status == 0 and r.text.endswith(" *t" + SEP + "a.tmp\n")


def test_unlisted_files_of_a_walk_less_what_is_left_out(tree):
    (tree / "SUMS").write_bytes(run_qln("-f", "sum", "-a", "md5", "t" + SEP + "a.txt", cwd=tree).out)
    # The list names a.txt by its base name, as -f sum writes a file named; it is checked from t.
    (tree / "t" / "SUMS").write_bytes((tree / "SUMS").read_bytes())
    r = run_qln("--check", "t" + SEP + "SUMS", "--unlisted", "t", "--exclude", "*.o", "--exclude", ".git",
                "--exclude", "/build", cwd=tree)
    unlisted = [line[len("UNLISTED: t") + 1:].replace(SEP, "/") for line in r.text.splitlines()
                if line.startswith("UNLISTED: ")]
    assert r.status == 1
    assert unlisted == [p for p in walked(tree, "*.o", ".git", "/build", "SUMS", "a.txt")]
