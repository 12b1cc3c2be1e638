"""Counts the results of a test run from the reports its steps had to write.

Usage: count_junit.py [--step NAME STATUS REPORT]... [--broken WHAT]... [REPORT]...

A report is a JUnit XML file (GoogleTest and pytest write them) when its name ends in ".xml", and
otherwise a log whose last "N passed, N failed" line holds the counts (the plug-in and fuzz runs).
Every report named here was expected: one that is missing, unreadable or lists no test counts as
one failure. "--step" also gives the exit status of the step that wrote the report: a step that
exited non-zero while its report shows no failure (a leak report after the last test, a crash
after the result line) counts as one failure. "--broken" names a step that failed outright (a
build, the package install); each counts as one failure.

Standard output: "passed failed". Standard error: one "skipped (...)" line per skipped test, one
"FAILED: ..." line per failed test or step, and "N skipped" last.
"""
import argparse
import re
import sys
import xml.etree.ElementTree as ET

RESULT_LINE = re.compile(r"^(\d+) passed, (\d+) failed$")
MAX_NAMED_FAILURES = 20  # per report; a suite that fails wholesale is summed up after these


class Report:
    def __init__(self):
        self.passed = 0
        self.failed = []   # test names
        self.skipped = []  # (test name, reason)
        self.problem = None  # why the report cannot be counted, when it cannot


def short(text, limit=160):
    text = " ".join((text or "").split())
    return text if len(text) <= limit else text[:limit - 3] + "..."


def read_junit(path, report):
    try:
        root = ET.parse(path).getroot()
    except FileNotFoundError:
        report.problem = "wrote no report"
        return
    except (OSError, ET.ParseError) as e:
        report.problem = f"its report cannot be read ({short(str(e), 80)})"
        return
    cases = list(root.iter("testcase"))
    if not cases:
        report.problem = "its report lists no test"
        return
    for case in cases:
        name = ".".join(filter(None, (case.get("classname"), case.get("name")))) or "(unnamed test)"
        skipped = case.find("skipped")
        if case.find("failure") is not None or case.find("error") is not None:
            report.failed.append(name)
        elif skipped is not None or case.get("result") == "skipped":
            reason = (skipped.get("message") or skipped.text) if skipped is not None else ""
            report.skipped.append((name, short(reason)))
        elif case.get("status") == "notrun":
            report.skipped.append((name, "disabled"))
        else:
            report.passed += 1


def read_log(path, report):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
    except FileNotFoundError:
        report.problem = "wrote no log"
        return
    except OSError as e:
        report.problem = f"its log cannot be read ({short(str(e), 80)})"
        return
    found = [m for m in map(RESULT_LINE.match, lines) if m]
    if not found:
        report.problem = "its log has no \"N passed, N failed\" line"
        return
    report.passed = int(found[-1].group(1))
    failed = int(found[-1].group(2))
    named = [l[5:].strip() for l in lines if l.startswith("FAIL ")]
    report.failed = (named + ["(unnamed)"] * failed)[:failed]


def read_report(path):
    report = Report()
    (read_junit if path.endswith(".xml") else read_log)(path, report)
    return report


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--step", nargs=3, action="append", default=[], metavar=("NAME", "STATUS", "REPORT"))
    parser.add_argument("--broken", action="append", default=[], metavar="WHAT")
    parser.add_argument("reports", nargs="*")
    args = parser.parse_args(argv)

    steps = [(name, status, path) for name, status, path in args.step] + [(p, None, p) for p in args.reports]
    passed = failed = 0
    skipped_lines, failed_lines = [], []
    for name, status, path in steps:
        report = read_report(path)
        exit_text = ""
        if status is not None and status != "0":
            exit_text = f"exit status {status}"
        if report.problem:
            failed += 1
            failed_lines.append(f"{name}: {report.problem}" + (f", {exit_text}" if exit_text else "")
                                + (f" ({path})" if path != name else ""))
            continue
        passed += report.passed
        failed += len(report.failed)
        skipped_lines += [f"skipped ({name}) {test}" + (f": {reason}" if reason else "")
                          for test, reason in report.skipped]
        failed_lines += [f"{name}: {test}" for test in report.failed[:MAX_NAMED_FAILURES]]
        if len(report.failed) > MAX_NAMED_FAILURES:
            failed_lines.append(f"{name}: ... and {len(report.failed) - MAX_NAMED_FAILURES} more")
        if exit_text and not report.failed:
            failed += 1
            failed_lines.append(f"{name}: {exit_text}, though its report shows no failure")
    for what in args.broken:
        failed += 1
        failed_lines.append(what)

    for line in skipped_lines:
        print(line, file=sys.stderr)
    for line in failed_lines:
        print("FAILED: " + line, file=sys.stderr)
    print(f"{len(skipped_lines)} skipped", file=sys.stderr)
    print(passed, failed)


if __name__ == "__main__":
    main(sys.argv[1:])
