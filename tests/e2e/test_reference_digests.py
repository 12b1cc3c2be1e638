"""Every algorithm's file digests, plain and HMAC, on the inputs its table row names, against the
independent implementation of that row (reference_tools.py): PHP's hash(), openssl, b3sum, rhash,
xxhsum, PyCryptodome and a bitwise CRC model. qln runs once per input set, key and code path, walking
the set's folder (thousands of names are longer than a Windows command line)."""
import json
import pathlib

import pytest

from conftest import run_qln
from reference_tools import INPUTS, REFERENCES


def _display_names():
    r = run_qln("-l")
    assert r.status == 0, r
    return {line.split("\t")[0]: line.split("\t")[1] for line in r.text.splitlines()}


class Runs:
    """Each input set written once, and qln's results over it for each key and cap, made on first use."""

    def __init__(self, tmp_path_factory):
        self.tmp, self.paths, self.results = tmp_path_factory, {}, {}
        self.display = _display_names()

    def files(self, inputs):
        if inputs not in self.paths:
            folder = self.tmp.mktemp(inputs) / "in"
            folder.mkdir()
            self.paths[inputs] = INPUTS[inputs].write(folder)
        return self.paths[inputs]

    def qln(self, inputs, key=None, cap=None):
        """{(file name, display name): hex} for every algorithm whose rows use this input set (and,
        with `key` or `cap`, this key or cap)."""
        if (inputs, key, cap) not in self.results:
            algos = sorted({ref.algo for ref in REFERENCES if ref.inputs == inputs and (key is None or key in ref.keys)
                            and (cap is None or cap in ref.caps)})
            folder = self.files(inputs)[0].parent
            extra = [] if key is None else ["--hmac", key]
            r = run_qln("-r", "-f", "json", "-a", ",".join(algos), *extra, "in", cwd=folder.parent,
                        env=None if cap is None else {"QLN_CPU": cap})
            assert r.status == 0, r
            found = {}
            for entry in json.loads(r.out):
                for display, digest in entry["hashes"].items():
                    found[(pathlib.PureWindowsPath(entry["file"]).name, display)] = digest
            assert len(found) == len(self.files(inputs)) * len(algos) * (1 if key is None else 2)
            self.results[(inputs, key, cap)] = found
        return self.results[(inputs, key, cap)]


@pytest.fixture(scope="session")
def runs(tmp_path_factory):
    return Runs(tmp_path_factory)


def _compare(runs, ref, got, key=None, what=""):
    paths = runs.files(ref.inputs)
    expected = ref.reference.digests(paths, key=key, boundary=INPUTS[ref.inputs].boundary_count())
    # HMAC through rhash runs over the boundary files only; every other reference covers every file.
    assert len(expected) == len(paths) or (key is not None and len(expected) == INPUTS[ref.inputs].boundary_count())
    display = ("HMAC-" if key is not None else "") + runs.display[ref.algo]
    mismatches = [(p.stat().st_size, got[(p.name, display)], want)
                  for p, want in zip(paths, expected) if got[(p.name, display)] != want]
    assert not mismatches, f"{ref.algo}{what} differs from {ref.reference.label} (length, qln, reference): " \
                           f"{mismatches[:5]}"


def _skip_without(ref):
    missing = ref.reference.missing()
    if missing:
        pytest.skip(missing)


PLAIN = [pytest.param(ref, id=f"{ref.algo}-{ref.reference.label}") for ref in REFERENCES]
KEYED = [pytest.param(ref, key, id=f"{ref.algo}-{ref.reference.label}-key{len(key)}")
         for ref in REFERENCES for key in ref.keys]
CAPPED = [pytest.param(ref, cap, id=f"{ref.algo}-{ref.reference.label}-{cap}") for ref in REFERENCES for cap in ref.caps]


@pytest.mark.parametrize("ref", PLAIN)
def test_digests_match_the_reference(runs, ref):
    _skip_without(ref)
    _compare(runs, ref, runs.qln(ref.inputs))


@pytest.mark.parametrize("ref, key", KEYED)
def test_hmac_matches_the_reference(runs, ref, key):
    _skip_without(ref)
    _compare(runs, ref, runs.qln(ref.inputs, key=key), key=key, what=f" with a key of {len(key)} bytes")


@pytest.mark.parametrize("ref, cap", CAPPED)
def test_digests_on_a_narrower_path_match_the_reference(runs, ref, cap):
    _skip_without(ref)
    _compare(runs, ref, runs.qln(ref.inputs, cap=cap), what=f" with QLN_CPU={cap}")


def test_the_table_covers_each_family_it_had():
    """Every row names an algorithm qln has and an input set of the table."""
    display = _display_names()
    for ref in REFERENCES:
        assert ref.algo in display and ref.inputs in INPUTS, ref
