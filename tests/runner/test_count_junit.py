"""The counter behind ./test.sh's last lines: every expected report counts, a missing or unreadable
one and a step that exits non-zero over a clean report are failures, and skips are named."""
import pathlib
import subprocess
import sys

import pytest

COUNTER = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "count_junit.py"

# What GoogleTest writes: a pass, a failure, a skip and a disabled test.
GTEST = """<?xml version="1.0" encoding="UTF-8"?>
<testsuites tests="4" failures="1" disabled="1" name="AllTests">
  <testsuite name="Crc" tests="4" failures="1" disabled="1" skipped="1">
    <testcase name="Check" status="run" result="completed" classname="Crc" />
    <testcase name="Table" status="run" result="completed" classname="Crc">
      <failure message="crc.cpp:12&#x0A;Expected equality" type=""><![CDATA[crc.cpp:12]]></failure>
    </testcase>
    <testcase name="Growing" status="run" result="skipped" classname="Crc">
      <skipped message="crc.cpp:20&#x0A;catalogue still growing"><![CDATA[]]></skipped>
    </testcase>
    <testcase name="DISABLED_Slow" status="notrun" result="suppressed" classname="Crc" />
  </testsuite>
</testsuites>
"""
# What pytest writes: two passes, a skip, an expected failure and an error.
PYTEST = """<?xml version="1.0" encoding="utf-8"?><testsuites><testsuite name="pytest" errors="1" failures="0"
 skipped="2" tests="5"><testcase classname="test_cli" name="test_help" time="0.1" />
<testcase classname="test_cli" name="test_usage[a]" time="0.1" />
<testcase classname="test_cli" name="test_coreutils" time="0.0"><skipped type="pytest.skip"
 message="native coreutils check">test_cli.py:120: native coreutils check</skipped></testcase>
<testcase classname="test_x" name="test_bug" time="0.0"><skipped type="pytest.xfail" message="known fault" />
</testcase><testcase classname="test_x" name="test_fixture" time="0.0"><error message="failed on setup" />
</testcase></testsuite></testsuites>
"""
CLEAN = ('<testsuites><testsuite name="Hash" tests="2"><testcase name="A" classname="Hash" status="run"/>'
         '<testcase name="B" classname="Hash" status="run"/></testsuite></testsuites>')
FILES = {
    "gtest.xml": GTEST,
    "pytest.xml": PYTEST,
    "clean.xml": CLEAN,
    "truncated.xml": CLEAN[:60],
    "empty-suite.xml": '<testsuites tests="0"></testsuites>',
    "host.log": "PASS window exists\nPASS counts level\n2 passed, 0 failed\n",
    "host-failing.log": "PASS window exists\nFAIL counts level\n1 passed, 1 failed\n",
    "no-result.log": "PASS window exists\n",
}


def count(folder, *args):
    proc = subprocess.run([sys.executable, str(COUNTER), *args], cwd=folder, capture_output=True, text=True)
    assert proc.returncode == 0, proc
    return proc.stdout, proc.stderr.splitlines()


@pytest.fixture
def reports(tmp_path):
    for name, text in FILES.items():
        (tmp_path / name).write_text(text)
    return tmp_path


@pytest.mark.parametrize("args, counts, failed_lines", [
    # Reports that are missing, unreadable or list no test are one failure each.
    (["some/missing.xml"], "0 1", ["some/missing.xml: wrote no report"]),
    (["truncated.xml"], "0 1", ["truncated.xml: its report cannot be read"]),
    (["empty-suite.xml"], "0 1", ["empty-suite.xml: its report lists no test"]),
    (["--step", "plug-in tests", "1", "no-result.log"], "0 1",
     ['plug-in tests: its log has no "N passed, N failed" line, exit status 1 (no-result.log)']),
    (["--step", "unit tests (native)", "134", "missing.xml"], "0 1",
     ["unit tests (native): wrote no report, exit status 134 (missing.xml)"]),
    # A step that exits non-zero over a clean report: a leak report after the last test, a host
    # that crashes after its result line.
    (["--step", "unit tests (sanitizers)", "23", "clean.xml"], "2 1",
     ["unit tests (sanitizers): exit status 23, though its report shows no failure"]),
    (["--step", "plug-in tests", "5", "host.log"], "2 1",
     ["plug-in tests: exit status 5, though its report shows no failure"]),
    # A non-zero exit that the report explains adds nothing; a clean step adds nothing.
    (["--step", "plug-in tests", "1", "host-failing.log", "--step", "runner", "0", "clean.xml"], "3 1",
     ["plug-in tests: counts level"]),
    # Every kind of result, from both writers, and the steps that failed outright.
    (["gtest.xml", "pytest.xml", "--broken", "build asan"], "3 3",
     ["gtest.xml: Crc.Table", "pytest.xml: test_x.test_fixture", "build asan"]),
])
def test_counts_and_names_failures(reports, args, counts, failed_lines):
    out, err = count(reports, *args)
    assert out == counts + "\n"
    failures = [line[len("FAILED: "):] for line in err if line.startswith("FAILED: ")]
    assert [f[:len(w)] for f, w in zip(failures, failed_lines)] == failed_lines
    assert len(failures) == len(failed_lines)
    assert err[-1].endswith(" skipped")


def test_names_every_skipped_test(reports):
    _, err = count(reports, "--step", "unit tests (wine)", "1", "gtest.xml",
                   "--step", "end-to-end tests (wine)", "1", "pytest.xml")
    assert err[:-1] == [
        "skipped (unit tests (wine)) Crc.Growing: crc.cpp:20 catalogue still growing",
        "skipped (unit tests (wine)) Crc.DISABLED_Slow: disabled",
        "skipped (end-to-end tests (wine)) test_cli.test_coreutils: native coreutils check",
        "skipped (end-to-end tests (wine)) test_x.test_bug: known fault",
        "FAILED: unit tests (wine): Crc.Table",
        "FAILED: end-to-end tests (wine): test_x.test_fixture",
    ]
    assert err[-1] == "4 skipped"
