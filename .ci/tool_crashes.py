"""Reads a CTest LastTest.log and prints the names of the failed tests, one a line, when every
failure in it is LeakSanitizer's own tracer crashing at a process's exit; prints nothing when
any failure has another cause (a sanitizer report, a failed assertion alone, a time-out)."""

import re
import sys

TOOL_CRASH = "LeakSanitizer has encountered a fatal error"
REAL_REPORTS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer: detected memory leaks",
                "WARNING: ThreadSanitizer", "runtime error:")


def main(path):
    with open(path, errors="replace") as log:
        text = log.read()
    sections = re.split(r"^\d+/\d+ Testing: ", text, flags=re.M)[1:]
    crashed = []
    for section in sections:
        name = section.split("\n", 1)[0].strip()
        if "\nTest Passed." in section:
            continue
        if TOOL_CRASH not in section or any(report in section for report in REAL_REPORTS):
            return 1
        crashed.append(name)
    print("\n".join(crashed))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
