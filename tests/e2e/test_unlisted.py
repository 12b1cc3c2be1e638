"""qln --check --unlisted: the files of a tree that no list names, the status and summary they make,
JSON, and --update, which adds their lines to the list in its own form. Every case runs natively and
against qln.exe under Wine; peer tools check the updated lists."""
import hashlib
import json
import os
import pathlib
import shutil
import signal
import stat
import subprocess
import tempfile

import pytest

from conftest import BIN, RUNNER, HeldPipe, read_until, run_qln, start_qln
from oracle import peer_output

WINDOWS = RUNNER == "wine"
OLD = {"photos/a.jpg": b"first\n", "photos/sub/b.jpg": b"second\n"}
# The files added since the list was made, in the order the walk finds them: a folder's entries in
# name order, a sub-folder where its name falls.
NEW = {"photos/new 1.jpg": b"third\n", "photos/sub/deep/c.jpg": b"fourth\n", "photos/z.jpg": b""}


def write_files(folder, files):
    for name, content in files.items():
        (folder / name).parent.mkdir(parents=True, exist_ok=True)
        (folder / name).write_bytes(content)


def shown(text):
    """Output with the separators qln.exe writes for a folder typed without one, as on POSIX."""
    return text.replace("\\", "/") if WINDOWS else text


def sha256sum_list(folder, names, *options):
    return peer_output(folder, "sha256sum", *options, *names)


def unlisted_lines(result):
    return [line for line in shown(result.text).splitlines() if line.startswith("UNLISTED: ")]


@pytest.fixture
def tree(tmp_path):
    """photos/ with two files listed in SUMS (as `qln -r -f sum -a sha256 photos > SUMS` writes it)."""
    write_files(tmp_path, OLD)
    r = run_qln("-r", "-f", "sum", "-a", "sha256", "photos", cwd=tmp_path)
    assert r.status == 0, r
    (tmp_path / "SUMS").write_bytes(shown(r.text).encode())
    return tmp_path


# id, what is done to the tree, arguments, status, unlisted files reported, standard error
SITUATIONS = [
    ("nothing-new", None, ["--check", "SUMS", "--unlisted", "photos"], 0, [], ""),
    ("new-files-in-sub-folders", "add", ["--check", "SUMS", "--unlisted", "photos"], 1,
     list(NEW), "qln: 3 files unlisted\n"),
    ("folder-typed-with-slash", "add", ["--check", "SUMS", "--unlisted=photos/"], 1, list(NEW), None),
    ("folder-typed-with-dot", "add-one", ["--check", "SUMS", "--unlisted", "./photos"], 1,
     ["./photos/z.jpg"], "qln: 1 file unlisted\n"),
    ("a-sub-folder-only", "add", ["--check", "SUMS", "--unlisted", "photos/sub"], 1, ["photos/sub/deep/c.jpg"], None),
    ("two-folders-in-order", "add-other", ["--check", "SUMS", "--unlisted", "other", "--unlisted", "photos"], 1,
     ["other/o.txt"] + list(NEW), "qln: 4 files unlisted\n"),
    ("a-folder-inside-another-once", "add",
     ["--check", "SUMS", "--unlisted", "photos/sub", "--unlisted", "photos", "--unlisted", "./photos/"], 1,
     list(NEW), "qln: 3 files unlisted\n"),
    ("the-list-itself-is-listed", "list-in-tree", ["--check", "photos/SUMS", "--unlisted", "photos"], 0, [], ""),
    ("every-list-checked-is-listed", "second-list",
     ["--check", "SUMS", "--check", "photos/more.sums", "--unlisted", "."], 0, [], ""),
    ("names-with-dot-slash", "dot-slash", ["--check", "SUMS", "--unlisted", "photos"], 0, [], ""),
    ("names-made-on-windows", "backslashes", ["--check", "SUMS", "--unlisted", "photos"], 0, [], ""),
    ("a-line-qln-cannot-check", "unknown-tag", ["--check", "SUMS", "--unlisted", "photos"], 0, [], None),
    ("list-in-another-folder", "list-elsewhere", ["--check", "lists/SUMS", "--unlisted", "photos"], 1,
     ["photos/z.jpg"], None),
    ("mismatch-and-unlisted", "change-and-add", ["--check", "SUMS", "--unlisted", "photos"], 2,
     list(NEW), "qln: 1 of 2 files did not match, 3 unlisted\n"),
    ("missing-and-unlisted", "remove-and-add", ["--check", "SUMS", "--unlisted", "photos"], 1,
     list(NEW), "qln: 1 of 2 files missing, 3 unlisted\n"),
    ("missing-ignored", "remove", ["--check", "SUMS", "--ignore-missing", "--unlisted", "photos"], 0, [], ""),
    ("quiet", "add", ["-q", "--check", "SUMS", "--unlisted", "photos"], 1, [], ""),
    ("folder-not-there", None, ["--check", "SUMS", "--unlisted", "nosuch"], 1, [], None),
]


def prepare(tree, what):
    if what in ("add", "add-other", "change-and-add", "remove-and-add"):
        write_files(tree, NEW)
    if what == "add-other":
        write_files(tree, {"other/o.txt": b"o"})
    if what == "add-one":
        write_files(tree, {"photos/z.jpg": b""})
    if what == "change-and-add":
        (tree / "photos/a.jpg").write_bytes(b"changed\n")
    if what in ("remove", "remove-and-add"):
        (tree / "photos/sub/b.jpg").unlink()
    if what == "list-in-tree":
        (tree / "photos/SUMS").write_bytes(sha256sum_list(tree / "photos", ["a.jpg", "sub/b.jpg"]))
    if what == "second-list":
        # No line names either list: each is passed over as a list checked.
        (tree / "photos/more.sums").write_bytes(sha256sum_list(tree / "photos", ["a.jpg"]))
    if what == "dot-slash":
        (tree / "SUMS").write_bytes(sha256sum_list(tree, ["./photos/a.jpg", "photos/./sub//b.jpg"]))
    if what == "unknown-tag":
        write_files(tree, {"photos/z.jpg": b""})
        with open(tree / "SUMS", "ab") as f:
            f.write(b"FOO (photos/z.jpg) = 0123abcd\n")
    if what == "backslashes":
        (tree / "SUMS").write_bytes((tree / "SUMS").read_bytes().replace(b"/", b"\\"))
    if what == "list-elsewhere":
        (tree / "lists").mkdir()
        (tree / "lists/SUMS").write_bytes((tree / "SUMS").read_bytes().replace(b"*photos", b"*../photos"))
        write_files(tree, {"photos/z.jpg": b""})


@pytest.mark.parametrize("case", SITUATIONS, ids=[c[0] for c in SITUATIONS])
def test_unlisted_files_are_reported(tree, case):
    _, what, args, status, unlisted, err = case
    prepare(tree, what)
    r = run_qln(*args, cwd=tree)
    assert r.status == status, r
    assert unlisted_lines(r) == [f"UNLISTED: {name}" for name in unlisted], r
    if err is not None:
        assert r.err.decode() == err
    if what == "folder-not-there":
        assert r.err.startswith(b"qln: nosuch: "), r
    if "-q" in args:
        assert r.out == b"" and r.err == b""


def test_letter_case_of_names(tree):
    """A listed name in other letters is the same file where the system ignores case (Windows)."""
    (tree / "SUMS").write_bytes((tree / "SUMS").read_bytes().replace(b"photos/a.jpg", b"PHOTOS/A.JPG"))
    r = run_qln("--check", "SUMS", "--unlisted", "photos", cwd=tree)
    if WINDOWS:
        assert (r.status, unlisted_lines(r)) == (0, []), r
    else:
        assert (r.status, unlisted_lines(r)) == (1, ["UNLISTED: photos/a.jpg"]), r
        assert "MISSING: PHOTOS/A.JPG" in r.text


def test_json(tree):
    write_files(tree, {"photos/z.jpg": b""})
    r = run_qln("--check", "SUMS", "--unlisted", "photos", "-f", "json", cwd=tree)
    assert r.status == 1, r
    got = json.loads(r.out)
    assert [e["verdict"] for e in got] == ["OK", "OK", "UNLISTED"]
    got[2]["file"] = shown(got[2]["file"])
    assert got[2] == {"file": "photos/z.jpg", "algorithm": None, "expected": None, "actual": None,
                      "verdict": "UNLISTED"}


# id, list name, the list's writer (run in the tree), the writer of the lines expected to be added
# (run on the new files in walk order), the tool that checks the updated list (None: none)
FORMS = [
    ("qln-sum", "SUMS", None, lambda f, n: sha256sum_list(f, n, "-b"), ["sha256sum", "-c"]),
    ("sha256sum", "SHA256SUMS", lambda f, n: sha256sum_list(f, n), lambda f, n: sha256sum_list(f, n),
     ["sha256sum", "-c"]),
    ("sha256sum-tag", "CHECKSUMS", lambda f, n: sha256sum_list(f, n, "--tag"),
     lambda f, n: sha256sum_list(f, n, "--tag"), ["sha256sum", "-c"]),
    ("md5sum-crlf", "MD5SUMS", lambda f, n: peer_output(f, "md5sum", *n).replace(b"\n", b"\r\n"),
     lambda f, n: peer_output(f, "md5sum", *n).replace(b"\n", b"\r\n"), None),
    ("b3sum", "B3SUMS", lambda f, n: peer_output(f, "b3sum", *n), lambda f, n: peer_output(f, "b3sum", *n),
     ["b3sum", "--check"]),
    ("rhash-sfv", "disc.sfv", lambda f, n: peer_output(f, "rhash", "--sfv", *n),
     lambda f, n: b"".join(l for l in peer_output(f, "rhash", "--sfv", *n).splitlines(True)
                           if not l.startswith(b";")), ["rhash", "-c"]),
    ("openssl", "CHECKSUMS", lambda f, n: peer_output(f, "openssl", "dgst", "-sha256", *n),
     lambda f, n: peer_output(f, "openssl", "dgst", "-sha256", *n), None),
    # Folders separated by backslashes, as qln -r writes them on Windows: new lines do the same there;
    # on POSIX, where a backslash would be part of a name, they use "/".
    ("windows-made", "SUMS", lambda f, n: sha256sum_list(f, n, "-b").replace(b"/", b"\\"),
     lambda f, n: sha256sum_list(f, n, "-b").replace(b"/", b"\\" if WINDOWS else b"/"), None),
    ("no-final-line-feed", "SHA256SUMS", lambda f, n: sha256sum_list(f, n)[:-1],
     lambda f, n: b"\n" + sha256sum_list(f, n), ["sha256sum", "-c"]),
    # The last line ends in a carriage return alone: a line feed completes its line end.
    ("crlf-last-line-without-line-feed", "SHA256SUMS",
     lambda f, n: sha256sum_list(f, n).replace(b"\n", b"\r\n")[:-1],
     lambda f, n: b"\n" + sha256sum_list(f, n).replace(b"\n", b"\r\n"), ["sha256sum", "-c"]),
    ("utf16-crlf", "SHA256SUMS",
     lambda f, n: b"\xff\xfe" + sha256sum_list(f, n).replace(b"\n", b"\r\n").decode().encode("utf-16-le"),
     lambda f, n: sha256sum_list(f, n).replace(b"\n", b"\r\n").decode().encode("utf-16-le"), None),
]


@pytest.mark.parametrize("form", FORMS, ids=[f[0] for f in FORMS])
def test_update_round_trip(tree, form):
    _, list_name, write_list, write_added, peer_check = form
    if write_list is not None:
        (tree / "SUMS").unlink()
        (tree / list_name).write_bytes(write_list(tree, list(OLD)))
    before = (tree / list_name).read_bytes()
    if os.name == "posix":
        os.chmod(tree / list_name, 0o640)
    write_files(tree, NEW)

    r = run_qln("--check", list_name, "--unlisted", "photos", "--update", cwd=tree)
    assert r.status == 1, r
    assert unlisted_lines(r) == [f"UNLISTED: {name}" for name in NEW], r
    assert r.err.decode() == f"qln: {list_name}: 3 lines added\nqln: 3 files unlisted\n"
    after = (tree / list_name).read_bytes()
    assert after == before + write_added(tree, list(NEW))  # existing bytes unchanged, new lines in form
    assert sorted(p.name for p in tree.iterdir()) == sorted(["photos", list_name])  # nothing left beside it
    if os.name == "posix" and not WINDOWS:
        assert stat.S_IMODE(os.stat(tree / list_name).st_mode) == 0o640

    again = run_qln("--check", list_name, "--unlisted", "photos", cwd=tree)
    assert (again.status, unlisted_lines(again), again.err) == (0, [], b""), again
    if peer_check is not None:
        peer_output(tree, *peer_check, list_name)  # skips when the tool is missing; fails the check otherwise


def test_update_names_files_from_the_lists_folder(tmp_path):
    """A list elsewhere gets names relative to its own folder, which its tools check from."""
    write_files(tmp_path / "data", OLD)
    (tmp_path / "data/SHA256SUMS").write_bytes(sha256sum_list(tmp_path / "data", list(OLD)))
    write_files(tmp_path / "data", {"photos/z.jpg": b"", "other/y.txt": b"y"})
    r = run_qln("--check", "data/SHA256SUMS", "--unlisted", "data/photos", "--unlisted", "data/other", "--update",
                cwd=tmp_path)
    assert r.status == 1 and shown(r.text).endswith("UNLISTED: data/photos/z.jpg\nUNLISTED: data/other/y.txt\n"), r
    text = (tmp_path / "data/SHA256SUMS").read_text()
    assert text.endswith("  photos/z.jpg\n" + sha256sum_list(tmp_path / "data", ["other/y.txt"]).decode())
    peer_output(tmp_path / "data", "sha256sum", "-c", "SHA256SUMS")
    r = run_qln("--check", "SHA256SUMS", "--unlisted", "photos", "--unlisted", "other", cwd=tmp_path / "data")
    assert (r.status, unlisted_lines(r)) == (0, []), r


# id, what is done, arguments, status, standard error; the list must stay as it was
REFUSALS = [
    ("a-listed-file-changed", "change", ["--check", "SUMS", "--unlisted", "photos", "--update"], 2,
     "qln: SUMS: not updated, as the check did not pass\nqln: 1 of 2 files did not match, 3 unlisted\n"),
    ("a-listed-file-missing", "remove", ["--check", "SUMS", "--unlisted", "photos", "--update"], 1,
     "qln: SUMS: not updated, as the check did not pass\nqln: 1 of 2 files missing, 3 unlisted\n"),
    ("utf16-list-ending-in-half-a-character", "half-character",
     ["--check", "SUMS", "--unlisted", "photos", "--update"], 1,
     "qln: SUMS: 1 line is improperly formatted\nqln: SUMS: not updated: the list ends in half a character\n"
     "qln: 3 files unlisted\n"),
    ("two-lists", None, ["--check", "SUMS", "SUMS", "--unlisted", "photos", "--update"], 1,
     "--update adds to one list; 2 were given\n"),
    ("standard-input", None, ["--check", "-", "--unlisted", "photos", "--update"], 1,
     "--update cannot add to a list read from standard input\n"),
    ("a-folder", None, ["--check", "photos", "--unlisted", "photos", "--update"], 1,
     "photos: --update adds only to a list that is a regular file\n"),
    ("no-such-list", None, ["--check", "nosuch", "--unlisted", "photos", "--update"], 1,
     "nosuch: --update adds only to a list that is a regular file\n"),
    ("without-unlisted", None, ["--check", "SUMS", "--update"], 1, "--update goes with --unlisted\n"),
    ("unlisted-without-check", None, ["SUMS", "--unlisted", "photos"], 1, "--unlisted goes with --check\n"),
    ("unlisted-without-folder", None, ["--check", "SUMS", "--unlisted"], 1, "missing value for --unlisted\n"),
]


@pytest.mark.parametrize("case", REFUSALS, ids=[c[0] for c in REFUSALS])
def test_update_refused(tree, case):
    _, what, args, status, err = case
    write_files(tree, NEW)
    if what == "change":
        (tree / "photos/a.jpg").write_bytes(b"changed\n")
    if what == "remove":
        (tree / "photos/sub/b.jpg").unlink()
    if what == "half-character":
        # Lines added after the stray byte would be read a byte out of step.
        (tree / "SUMS").write_bytes(b"\xff\xfe" + (tree / "SUMS").read_text().encode("utf-16-le") + b"Z")
    before = (tree / "SUMS").read_bytes()
    r = run_qln(*args, cwd=tree, input=before)
    assert r.status == status, r
    assert r.err.decode() == err
    assert (tree / "SUMS").read_bytes() == before
    assert sorted(p.name for p in tree.iterdir()) == ["SUMS", "photos"]
    if what is None:
        assert r.out == b""  # refused before anything was read


@pytest.mark.skipif(WINDOWS or not hasattr(os, "geteuid") or os.geteuid() != 0,
                    reason="only root gives a file to another owner")
def test_update_keeps_the_lists_owner(tree):
    """Root updating another user's list leaves it theirs, as it leaves its mode."""
    write_files(tree, NEW)
    os.chown(tree / "SUMS", 65534, 65534)
    r = run_qln("--check", "SUMS", "--unlisted", "photos", "--update", cwd=tree)
    assert r.status == 1 and r.err.decode().startswith("qln: SUMS: 3 lines added\n"), r
    st = os.stat(tree / "SUMS")
    assert (st.st_uid, st.st_gid) == (65534, 65534)


@pytest.mark.skipif(WINDOWS, reason="links and modes are made on POSIX")
@pytest.mark.parametrize("what", ["link", "read-only"])
def test_update_refuses_a_list_it_would_not_replace_in_place(tree, what):
    """The new list would take the place of a link instead of the list it leads to, and of a list
    made read-only: both are refused before anything is read, and stay as they were."""
    write_files(tree, NEW)
    before = (tree / "SUMS").read_bytes()
    if what == "link":
        (tree / "lists").mkdir()
        (tree / "SUMS").rename(tree / "lists/SUMS")
        os.symlink("lists/SUMS", tree / "SUMS")
        err = "SUMS: --update does not add to a list reached through a link\n"
    else:
        os.chmod(tree / "SUMS", 0o444)
        err = "SUMS: --update does not add to a read-only list\n"
    r = run_qln("--check", "SUMS", "--unlisted", "photos", "--update", cwd=tree)
    assert (r.status, r.out, r.err.decode()) == (1, b"", err), r
    assert (tree / "SUMS").read_bytes() == before
    assert (tree / "SUMS").is_symlink() == (what == "link")
    assert sorted(p.name for p in tree.rglob("SUMS*")) == ["SUMS"] * (2 if what == "link" else 1)


@pytest.mark.skipif(WINDOWS, reason="a link that leads nowhere is made on POSIX")
def test_update_when_a_new_file_cannot_be_read(tree):
    """A file to add that cannot be read leaves the list as it was: all the lines or none."""
    write_files(tree, NEW)
    os.symlink("nowhere", tree / "photos/sub/gone.jpg")  # found by the walk, fails when read
    before = (tree / "SUMS").read_bytes()
    r = run_qln("--check", "SUMS", "--unlisted", "photos", "--update", cwd=tree)
    assert r.status == 1, r
    assert "UNLISTED: photos/sub/gone.jpg" in unlisted_lines(r)
    assert r.err.decode() == ("qln: photos/sub/gone.jpg: No such file or directory\n"
                              "qln: SUMS: not updated, as a file could not be added\nqln: 4 files unlisted\n")
    assert (tree / "SUMS").read_bytes() == before
    assert sorted(p.name for p in tree.iterdir()) == ["SUMS", "photos"]


def test_update_a_list_inside_the_tree_it_lists(tmp_path):
    """The list and the new file written beside it lie in the tree walked: neither is a file to add,
    and files above the list's folder are named with "..", as sha256sum -c there reads them."""
    write_files(tmp_path, {"photos/sub/b.jpg": b"b"})
    (tmp_path / "photos/sub/SUMS").write_bytes(sha256sum_list(tmp_path / "photos/sub", ["b.jpg"]))
    write_files(tmp_path, {"photos/a.jpg": b"a", "photos/sub/inner/n.jpg": b"n"})
    r = run_qln("--check", "photos/sub/SUMS", "--unlisted", "photos", "--update", cwd=tmp_path)
    assert r.status == 1, r
    assert unlisted_lines(r) == ["UNLISTED: photos/a.jpg", "UNLISTED: photos/sub/inner/n.jpg"], r
    assert (tmp_path / "photos/sub/SUMS").read_bytes() == sha256sum_list(tmp_path / "photos/sub",
                                                                         ["b.jpg", "../a.jpg", "inner/n.jpg"])
    assert sorted(p.name for p in (tmp_path / "photos/sub").iterdir()) == ["SUMS", "b.jpg", "inner"]
    r = run_qln("--check", "photos/sub/SUMS", "--unlisted", "photos", cwd=tmp_path)
    assert (r.status, unlisted_lines(r)) == (0, []), r


def test_update_keeps_the_lists_links_and_extended_attributes(tree):
    """The lines are added in place: another name for the list (a hard link) holds them too, and
    what the file system keeps of it (an extended attribute) stays, as rhash keeps them."""
    write_files(tree, NEW)
    os.link(tree / "SUMS", tree / "ALSO-SUMS")
    marked = not WINDOWS and shutil.which("setfattr") and subprocess.run(
        ["setfattr", "-n", "user.origin", "-v", "made by hand", tree / "SUMS"], capture_output=True).returncode == 0
    before = (tree / "SUMS").read_bytes()
    r = run_qln("--check", "SUMS", "--unlisted", "photos", "--update", cwd=tree)
    assert r.status == 1 and r.err.decode().startswith("qln: SUMS: 3 lines added\n"), r
    after = (tree / "SUMS").read_bytes()
    assert after.startswith(before) and len(after) > len(before)
    assert os.path.samefile(tree / "SUMS", tree / "ALSO-SUMS")
    if marked:
        got = subprocess.run(["getfattr", "--only-values", "-n", "user.origin", tree / "SUMS"], capture_output=True)
        assert got.stdout == b"made by hand", got


@pytest.mark.skipif(WINDOWS or not hasattr(os, "geteuid") or os.geteuid() != 0,
                    reason="only root runs qln as a member of a group that is not the list's owner")
def test_update_by_a_group_member_keeps_the_lists_owner_and_group(tmp_path):
    """A member of the list's group who is not its owner may add to it, and it stays its owner's and
    its group's: nothing takes its place that the member could not give back."""
    shared = pathlib.Path(tempfile.mkdtemp(dir="/tmp"))
    try:
        os.chmod(shared, 0o755)
        write_files(shared, OLD)
        (shared / "SUMS").write_bytes(sha256sum_list(shared, list(OLD)))
        write_files(shared, NEW)
        owner, group, member = 65533, 54321, 65534
        os.chown(shared / "SUMS", owner, group)
        os.chmod(shared / "SUMS", 0o664)
        proc = subprocess.run([str(BIN), "--check", "SUMS", "--unlisted", "photos", "--update"], cwd=shared,
                              capture_output=True, user=member, group=member, extra_groups=[group])
        assert proc.returncode == 1 and proc.stderr.startswith(b"qln: SUMS: 3 lines added\n"), proc
        st = os.stat(shared / "SUMS")
        assert (st.st_uid, st.st_gid, stat.S_IMODE(st.st_mode)) == (owner, group, 0o664)
        peer_output(shared, "sha256sum", "-c", "SUMS")
    finally:
        shutil.rmtree(shared)


def list_naming_a_pipe(tree):
    """SUMS as the tree fixture writes it, and a line for photos/pipe, a pipe the test holds: the
    check waits there, after the other lines' verdicts, until the test feeds it."""
    pipe = HeldPipe(tree / "photos" / "pipe")
    digest = hashlib.sha256(b"fed\n").hexdigest()
    with open(tree / "SUMS", "ab") as sums:
        sums.write(f"{digest} *photos/pipe\n".encode())
    return pipe


def sed_same_size(path):
    subprocess.run(["sed", "-i", "s|photos/a.jpg|photos/A.jpg|", str(path)], check=True)


def write_same_size_in_place(path):
    with open(path, "r+b") as f:
        at = f.read().index(b"photos/a.jpg")
        f.seek(at)
        f.write(b"photos/A.jpg")


@pytest.mark.skipif(WINDOWS, reason="a named pipe held open is a POSIX thing")
@pytest.mark.parametrize("edit, reason", [(sed_same_size, "the list was replaced while files were added"),
                                          (write_same_size_in_place, "the list changed while files were added")],
                         ids=["sed-i", "in-place"])
def test_update_never_loses_an_edit_made_during_the_run(tree, edit, reason):
    """An edit of the same size while the run waits (sed -i puts a new file in the list's place; an
    editor may write in place) is what the list holds afterwards: the update says why it was not made."""
    write_files(tree, NEW)
    pipe = list_naming_a_pipe(tree)
    proc = start_qln("--check", "SUMS", "--unlisted", "photos", "--update", cwd=tree)
    try:
        got = read_until(proc, proc.stdout, b"OK: photos/sub/b.jpg")
        assert b"OK: photos/sub/b.jpg" in got, got
        edit(tree / "SUMS")
        edited = (tree / "SUMS").read_bytes()
    finally:
        pipe.release(b"fed\n")
        out, err = proc.communicate(timeout=120)
        pipe.close()
    assert proc.returncode == 1, (out, err)
    assert f"qln: SUMS: not updated: {reason}\n".encode() in err, err
    assert (tree / "SUMS").read_bytes() == edited


@pytest.mark.skipif(WINDOWS, reason="a named pipe held open and POSIX signals")
@pytest.mark.parametrize("sig", [signal.SIGINT, signal.SIGTERM, signal.SIGKILL], ids=["INT", "TERM", "KILL"])
def test_update_leaves_nothing_of_qlns_after_a_signal(tree, tmp_path_factory, sig):
    """Whenever a run ends, no file of qln's is left beside the list, in the tree or in the temporary
    folder, and the list is as it was; the next --update lists the new files and nothing else."""
    write_files(tree, NEW)
    pipe = list_naming_a_pipe(tree)
    before = (tree / "SUMS").read_bytes()
    files = sorted(p.relative_to(tree) for p in tree.rglob("*"))
    scratch = tmp_path_factory.mktemp("scratch")
    proc = start_qln("--check", "SUMS", "--unlisted", "photos", "--update", cwd=tree, env={"TMPDIR": str(scratch)})
    try:
        assert b"OK: photos/sub/b.jpg" in read_until(proc, proc.stdout, b"OK: photos/sub/b.jpg")
        proc.send_signal(sig)
        proc.communicate(timeout=120)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.communicate()
        pipe.close()
    assert proc.returncode == -sig
    assert (tree / "SUMS").read_bytes() == before
    assert sorted(p.relative_to(tree) for p in tree.rglob("*")) == files
    assert list(scratch.iterdir()) == []
    (tree / "photos" / "pipe").unlink()
    (tree / "photos" / "pipe").write_bytes(b"fed\n")
    r = run_qln("--check", "SUMS", "--unlisted", "photos", "--update", cwd=tree, env={"TMPDIR": str(scratch)})
    assert unlisted_lines(r) == [f"UNLISTED: {name}" for name in NEW], r
    assert r.err == b"qln: SUMS: 3 lines added\nqln: 3 files unlisted\n", r
    assert list(scratch.iterdir()) == []


def test_update_takes_the_base_the_lists_lines_are_found_from(tmp_path):
    """`sha256sum d/a > x/SUMS` names d/a from the current folder: a new line names d/b from there
    too, so one sha256sum -c there checks the whole list. A list whose lines start from both its own
    folder and the current one is not added to."""
    write_files(tmp_path, {"d/a": b"a\n", "x/y.txt": b"y\n"})
    (tmp_path / "x" / "SUMS").write_bytes(sha256sum_list(tmp_path, ["d/a"]))
    write_files(tmp_path, {"d/b": b"b\n"})
    r = run_qln("--check", "x/SUMS", "--unlisted", "d", "--update", cwd=tmp_path)
    assert (r.status, shown(r.err.decode())) == (1, "qln: x/SUMS: 1 line added\nqln: 1 file unlisted\n"), r
    assert (tmp_path / "x" / "SUMS").read_bytes() == sha256sum_list(tmp_path, ["d/a", "d/b"])
    peer_output(tmp_path, "sha256sum", "-c", "x/SUMS")

    mixed = sha256sum_list(tmp_path, ["d/a"]) + sha256sum_list(tmp_path / "x", ["y.txt"])
    (tmp_path / "x" / "SUMS").write_bytes(mixed)
    write_files(tmp_path, {"d/c": b"c\n"})
    r = run_qln("--check", "x/SUMS", "--unlisted", "d", "--update", cwd=tmp_path)
    assert r.status == 1 and shown(r.err.decode()).startswith(
        "qln: x/SUMS: not updated: its lines name files from its own folder and from the current one\n"), r
    assert (tmp_path / "x" / "SUMS").read_bytes() == mixed


def test_the_same_file_by_another_path_is_not_unlisted(tree):
    """A file the list names is not new when the walk reaches it another way: through a link to a
    listed folder, or as a second hard link to a listed file."""
    write_files(tree, NEW)
    os.symlink("photos", tree / "alias")
    os.link(tree / "photos" / "a.jpg", tree / "photos" / "sub" / "again.jpg")
    r = run_qln("--check", "SUMS", "--unlisted", "alias", cwd=tree)
    assert unlisted_lines(r) == [f"UNLISTED: {name.replace('photos/', 'alias/', 1)}" for name in NEW], r
    r = run_qln("--check", "SUMS", "--unlisted", "photos", cwd=tree)
    assert unlisted_lines(r) == [f"UNLISTED: {name}" for name in NEW], r


@pytest.mark.skipif(WINDOWS, reason="a POSIX name of bytes that are not UTF-8")
@pytest.mark.parametrize("encoding", ["utf-16-le", "utf-16-be"])
def test_update_refuses_a_name_a_utf16_list_cannot_hold(tree, encoding):
    """A name whose bytes are not UTF-8 has no UTF-16 form: a line for it would name another file
    (or be no UTF-16 at all), so the list is left as it was and the name is said."""
    bom = "\ufeff".encode(encoding)
    (tree / "SUMS").write_bytes(bom + (tree / "SUMS").read_text().encode(encoding))
    with open(bytes(tree) + b"/photos/l\xe9.jpg", "wb") as f:
        f.write(b"new\n")
    before = (tree / "SUMS").read_bytes()
    r = run_qln("--check", "SUMS", "--unlisted", "photos", "--update", cwd=tree)
    assert r.status == 1, r
    assert r.err == (b"qln: photos/l\xe9.jpg: a UTF-16 list cannot hold this name, which is no UTF-16 text\n"
                     b"qln: SUMS: not updated, as a file could not be added\nqln: 1 file unlisted\n"), r
    assert (tree / "SUMS").read_bytes() == before
