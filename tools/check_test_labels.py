#!/usr/bin/python3
"""Every test of a configured build carries exactly one kind of label (unit,
x11, server, package, web), so that `ctest -L KIND` leaves no test out.

    check_test_labels.py BUILD_FOLDER
"""
import json
import subprocess
import sys

KINDS = {"unit", "x11", "server", "package", "web"}


def main():
    build = sys.argv[1]
    listing = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"], capture_output=True,
                             text=True, check=True).stdout
    wrong = []
    for test in json.loads(listing)["tests"]:
        labels = next((p["value"] for p in test.get("properties", []) if p["name"] == "LABELS"), [])
        if len(KINDS.intersection(labels)) != 1:
            wrong.append(f"{test['name']}: {labels}")
    for line in wrong:
        print(f"check_test_labels: {line} needs exactly one of {', '.join(sorted(KINDS))}", file=sys.stderr)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
