#!/usr/bin/python3
"""Every test of a configured build carries exactly one kind of label (unit,
x11, server, package, web), so that `ctest -L KIND` leaves no test out.

With --twin-of, BUILD is the sanitizer build of NORMAL_BUILD, which then runs
only what is labelled no-sanitize: every other test of NORMAL_BUILD (but the
web ones) must be in BUILD, or no build would run it.

    check_test_labels.py BUILD [--twin-of NORMAL_BUILD]
"""
import json
import subprocess
import sys

KINDS = {"unit", "x11", "server", "package", "web"}


def tests_of(build):
    listing = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"], capture_output=True,
                             text=True, check=True).stdout
    return {test["name"]: next((p["value"] for p in test.get("properties", []) if p["name"] == "LABELS"), [])
            for test in json.loads(listing)["tests"]}


def main():
    if len(sys.argv) not in (2, 4) or (len(sys.argv) == 4 and sys.argv[2] != "--twin-of"):
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    tests = tests_of(sys.argv[1])
    wrong = [f"{name}: {labels} needs exactly one of {', '.join(sorted(KINDS))}"
             for name, labels in tests.items() if len(KINDS.intersection(labels)) != 1]
    if len(sys.argv) == 4:
        wrong += [f"{name} runs in no build: the sanitizer build lacks it and it is not labelled no-sanitize"
                  for name, labels in tests_of(sys.argv[3]).items()
                  if name not in tests and not {"no-sanitize", "web"}.intersection(labels)]
    for line in wrong:
        print(f"check_test_labels: {line}", file=sys.stderr)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
