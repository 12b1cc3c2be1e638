"""--shard K/N: every file in exactly one shard, by XXH64 of its path as xxhsum computes it; the
shards' outputs together are one run's, for -r, --files-from, --check and --unlisted; and the
recipes of docs/cluster.md as written, with GNU parallel and as a Slurm array script."""
import os
import pathlib
import re
import shutil
import stat
import subprocess

import pytest

from conftest import BIN, ROOT, RUNNER, run_qln

WINDOWS = RUNNER == "wine"
SEP = "\\" if WINDOWS else "/"


@pytest.fixture
def tree(tmp_path):
    root = tmp_path / "tree"
    for i in range(60):
        path = root / f"d{i % 5}" / ("sub" if i % 3 else "") / f"f {i:02d}\u00e9.bin"
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(b"%d" % i * (i + 1))
    return tmp_path


def sharded(tree, count, *args):
    """Each shard's standard output, and the run's over everything."""
    outs = []
    for k in range(1, count + 1):
        r = run_qln(*args, "--shard", f"{k}/{count}", cwd=tree)
        assert r.status == 0, r
        outs.append(r.out)
    whole = run_qln(*args, cwd=tree)
    assert whole.status == 0, whole
    return outs, whole.out


def lines(out, end=b"\n"):
    return [line for line in out.split(end) if line]


@pytest.mark.parametrize("args, end", [
    (["-r", "-f", "sum", "-a", "sha2-256", "tree"], b"\n"),
    (["-r", "--tag", "-a", "md5,blake2b-512", "tree"], b"\n"),
    (["-r", "-z", "-a", "sha1", "tree"], b"\0"),
    (["-r", "-f", "jsonl", "-a", "xxh64", "tree"], b"\n"),
])
@pytest.mark.parametrize("count", [1, 3, 7])
def test_shards_together_hold_exactly_the_whole_runs_lines(tree, args, end, count):
    outs, whole = sharded(tree, count, *args)
    parts = [lines(out, end) for out in outs]
    assert sorted(sum(parts, [])) == sorted(lines(whole, end))
    # Each shard's lines come in the order of the whole run.
    order = {line: i for i, line in enumerate(lines(whole, end))}
    for part in parts:
        assert [order[line] for line in part] == sorted(order[line] for line in part)
    if count == 7:
        assert all(parts), "every shard of 60 files holds some"


def xxh64(data):
    out = subprocess.run(["xxhsum", "-H64"], input=data, capture_output=True, check=True).stdout
    return int(out.split()[0], 16)


def test_a_files_shard_is_xxh64_of_its_path(tree):
    if not shutil.which("xxhsum"):
        pytest.skip("xxhsum not installed")
    paths = sorted(str(p.relative_to(tree)) for p in (tree / "tree").rglob("*.bin"))[:12]
    for count in (2, 5):
        for k in range(1, count + 1):
            r = run_qln("-f", "sum", "-a", "md5", "--shard", f"{k}/{count}", "--files-from", "-", cwd=tree,
                        input="".join(p.replace("/", SEP) + "\n" for p in paths).encode())
            taken = [line.split(" *", 1)[1] for line in r.text.splitlines()]
            # "\" between folders counts as "/" on Windows, so the shard is that of the "/" path.
            expected = [p.replace("/", SEP) for p in paths if xxh64(p.encode()) % count + 1 == k]
            assert taken == expected, (k, count)


def test_shards_of_a_list_of_names(tree):
    listing = "".join(str(p.relative_to(tree)).replace("/", SEP) + "\0"
                      for p in sorted((tree / "tree").rglob("*.bin")))
    (tree / "names").write_bytes(listing.encode())
    outs, whole = sharded(tree, 4, "-f", "sum", "-a", "sha2-256", "--files0-from", "names")
    assert sorted(sum((lines(o) for o in outs), [])) == sorted(lines(whole))


def test_shards_of_a_check_and_of_unlisted_files(tree):
    made = run_qln("-r", "-f", "sum", "-a", "sha2-256", "tree", cwd=tree)
    listing = made.out.splitlines(keepends=True)
    (tree / "SUMS").write_bytes(b"".join(listing[10:]))  # the first ten files unlisted
    changed = tree / made.text.splitlines()[20].split(" *", 1)[1].replace("\\", "/")
    changed.write_bytes(b"changed")
    for fmt in ([], ["-f", "jsonl"], ["--skip-ok"]):
        outs = []
        statuses = []
        for k in range(1, 5):
            r = run_qln("--check", "SUMS", "--unlisted", "tree", *fmt, "--shard", f"{k}/4", cwd=tree)
            outs.append(r.out)
            statuses.append(r.status)
        whole = run_qln("--check", "SUMS", "--unlisted", "tree", *fmt, cwd=tree)
        assert whole.status == 2
        assert sorted(sum((lines(o) for o in outs), [])) == sorted(lines(whole.out))
        # The shard with the changed file says so; the others find only unlisted files, or nothing.
        assert statuses.count(2) == 1 and set(statuses) <= {0, 1, 2}
    r = run_qln("--check", "SUMS", "--unlisted", "tree", "--update", "--shard", "1/2", cwd=tree)
    assert (r.status, r.err) == (1, b"--update takes no --shard\n")


def test_a_shard_of_a_list_that_has_nothing_for_it(tree):
    (tree / "one.txt").write_bytes(b"1")
    sums = run_qln("-f", "sum", "-a", "md5", "one.txt", cwd=tree).out
    (tree / "SUMS").write_bytes(sums)
    statuses = [run_qln("--check", "SUMS", "--ignore-missing", "--shard", f"{k}/3", cwd=tree).status
                for k in (1, 2, 3)]
    # The shard that holds the file verifies it; the others had nothing to verify, which is no failure.
    assert sorted(statuses) == [0, 0, 0]


@pytest.fixture
def qln_on_path(tmp_path):
    """A folder on PATH whose `qln` runs the qln under test, as an installed qln would be run."""
    folder = tmp_path / "bin"
    folder.mkdir()
    wrapper = folder / "qln"
    if WINDOWS:
        wrapper.write_text(f'#!/bin/sh\nexec wine "{BIN}" "$@"\n')
    else:
        wrapper.write_text(f'#!/bin/sh\nexec "{BIN}" "$@"\n')
    wrapper.chmod(wrapper.stat().st_mode | stat.S_IXUSR)
    # Wine reads names in the locale's character set, as run_qln has it.
    return dict(os.environ, PATH=f"{folder}{os.pathsep}{os.environ['PATH']}", LC_ALL="C.UTF-8")


def shell(command, cwd, env):
    return subprocess.run(["sh", "-c", command], cwd=cwd, env=env, capture_output=True, timeout=600)


def test_the_gnu_parallel_recipe(tree, qln_on_path):
    if not shutil.which("parallel"):
        pytest.skip("GNU parallel not installed (Debian package parallel)")
    recipe = "parallel -j4 qln -r -f sum -a sha256 --shard {}/4 tree ::: 1 2 3 4 | sort"
    # The recipe as the README, the manual page and docs/cluster.md write it.
    for doc in ("README.md", "docs/qln.1.md", "docs/cluster.md"):
        assert recipe in (ROOT / doc).read_text(), doc
    split = shell(recipe, tree, qln_on_path)
    whole = shell("qln -r -f sum -a sha256 tree | sort", tree, qln_on_path)
    assert split.returncode == whole.returncode == 0, split.stderr
    assert split.stdout == whole.stdout and split.stdout.count(b"\n") == 60


def test_the_slurm_array_script(tree, qln_on_path):
    """The script of docs/cluster.md, run as Slurm runs an array's tasks: once per task with its
    number and the count in the environment, each task's output in a file of its own."""
    text = (ROOT / "docs/cluster.md").read_text()
    script = re.search(r"<!-- slurm-script -->\n```sh\n(.*?)```", text, re.S).group(1)
    assert "--shard $((SLURM_ARRAY_TASK_ID+1))/$SLURM_ARRAY_TASK_COUNT" in script
    (tree / "task.sh").write_text(script)
    count = int(re.search(r"#SBATCH --array=0-(\d+)", script).group(1)) + 1
    for task in range(count):
        env = dict(qln_on_path, SLURM_ARRAY_TASK_ID=str(task), SLURM_ARRAY_TASK_COUNT=str(count))
        r = subprocess.run(["sh", "task.sh"], cwd=tree, env=env, capture_output=True, timeout=600)
        assert r.returncode == 0, r.stderr
        (tree / f"shard-{task}.sums").write_bytes(r.stdout)
    merged = shell("cat shard-*.sums | sort", tree, qln_on_path).stdout
    assert merged == shell("qln -r -f sum -a sha256 tree | sort", tree, qln_on_path).stdout
    # The merged list checks as one.
    (tree / "SHA256SUMS").write_bytes(merged)
    assert run_qln("--check", "SHA256SUMS", "-q", cwd=tree).status == 0
