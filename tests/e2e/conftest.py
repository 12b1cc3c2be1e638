"""Shared fixtures for the end-to-end tests: they run the real qln binary, natively or under Wine.

QLN_RUNNER=native (default) runs QLN_BIN (default build/release/qln);
QLN_RUNNER=wine runs QLN_BIN (default build/windows/qln.exe) through wine.
"""
import os
import pathlib
import re
import select
import subprocess
import time
import warnings

import pytest

# The shared checks in oracle.py show the values they compare when they fail, as the tests' own do.
pytest.register_assert_rewrite("oracle")

ROOT = pathlib.Path(__file__).resolve().parents[2]
RUNNER = os.environ.get("QLN_RUNNER", "native")
DEFAULT_BIN = "build/windows/qln.exe" if RUNNER == "wine" else "build/release/qln"
BIN = pathlib.Path(os.environ.get("QLN_BIN", ROOT / DEFAULT_BIN)).resolve()
# What a build with AddressSanitizer, LeakSanitizer or UndefinedBehaviorSanitizer writes on
# standard error when it finds a fault.
SANITIZER_REPORT = re.compile(rb"(ERROR|SUMMARY): \w*Sanitizer")


class Result:
    def __init__(self, proc):
        self.status = proc.returncode
        self.out = proc.stdout
        self.err = proc.stderr

    @property
    def text(self):
        return self.out.decode("utf-8")

    def __repr__(self):
        return f"Result(status={self.status}, out={self.out!r}, err={self.err!r})"


def host_path(path):
    """A path as the program under test should see it (Z:\\... under Wine)."""
    path = str(path)
    if RUNNER == "wine" and path.startswith("/"):
        return "Z:" + path.replace("/", "\\")
    return path


def quiet_run(args):
    """Whether qln may end with a failure status and print nothing: -q (alone or bundled), --quiet."""
    return any(a == "--quiet" or (a.startswith("-") and not a.startswith("--") and "q" in a)
               for a in map(str, args))


def run_qln(*args, cwd=None, env=None, bin_path=None, input=None):
    exe = str(bin_path or BIN)
    cmd = (["wine", exe] if RUNNER == "wine" else [exe]) + [str(a) for a in args]
    full_env = dict(os.environ)
    full_env["LC_ALL"] = "C.UTF-8"  # Wine decodes arguments and paths with the locale's charset
    if env:
        full_env.update(env)
    # Standard input is the test's own unless `input` (bytes) is given.
    proc = subprocess.run(cmd, capture_output=True, cwd=cwd, env=full_env, timeout=600, input=input)
    if RUNNER == "wine" and proc.returncode != 0 and not proc.stdout and not proc.stderr and not quiet_run(args):
        # Once in a full run under load, a Wine start ended with status 1 and nothing on either
        # stream, which qln never does for a failure it reports, and the same run then passed a few
        # hundred times over. Such a run is made once more; the warning keeps it in the test report.
        warnings.warn(f"wine {exe} {list(args)}: status {proc.returncode} and no output; run again")
        proc = subprocess.run(cmd, capture_output=True, cwd=cwd, env=full_env, timeout=600, input=input)
    # A sanitizer's report fails the test that ran the program, even where the test looks at
    # neither the exit status nor standard error.
    assert not SANITIZER_REPORT.search(proc.stderr), \
        f"sanitizer report from {cmd}:\n{proc.stderr.decode('utf-8', 'replace')[-4000:]}"
    return Result(proc)


class HeldPipe:
    """A named pipe the test holds open for writing and feeds only when told: a file that does not
    end until then, as a stalled network file does not. qln's output is read as it comes."""

    def __init__(self, path):
        os.mkfifo(path)
        self.path = path
        self.fd = os.open(path, os.O_RDWR | os.O_NONBLOCK)  # a writer is there: reads wait, not end

    def release(self, data):
        os.write(self.fd, data)
        os.close(self.fd)
        self.fd = None

    def close(self):
        if self.fd is not None:
            os.close(self.fd)


def read_until(proc, stream, wanted, bound=120):
    """What `stream` of the running `proc` gave once `wanted` (bytes) was among it; `bound` seconds
    bound only how long a failing run takes to say so."""
    got = b""
    deadline = time.monotonic() + bound
    fd = stream.fileno()
    while wanted not in got and time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], max(0.0, deadline - time.monotonic()))
        if not ready:
            break
        piece = os.read(fd, 65536)
        if not piece:
            break
        got += piece
    return got


def start_qln(*args, cwd, env=None, **popen):
    """qln running, its output read as it comes (read_until)."""
    exe = str(BIN)
    cmd = (["wine", exe] if RUNNER == "wine" else [exe]) + [str(a) for a in args]
    return subprocess.Popen(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            env={**os.environ, "LC_ALL": "C.UTF-8", **(env or {})}, **popen)


@pytest.fixture(scope="session", autouse=True)
def wine_started():
    """Starts Wine's background processes with no pipe attached, so that capturing a test run's
    output never waits for them to exit."""
    if RUNNER == "wine":
        quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-p"], **quiet)
        subprocess.run(["wine", "cmd", "/c", "exit"], env={**os.environ, "LC_ALL": "C.UTF-8"}, **quiet)


@pytest.fixture
def qln():
    return run_qln


def sum_digests(*files_and_args):
    """Runs `qln -f sum ARGS FILES` and returns the hex digests in order, one per line."""
    r = run_qln("-f", "sum", *files_and_args)
    assert r.status == 0, r
    return [line.split(" ", 1)[0] for line in r.text.splitlines()]
