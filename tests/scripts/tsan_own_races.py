#!/usr/bin/env python3
"""Reads ThreadSanitizer reports and prints those about the project's own code.

A report is the project's own when, in one of its first two stacks (the two accesses that
race), the first frame outside the sanitizer's runtime lies in a source file under the
given folder. Races inside Qt and its libraries, which are not built with the sanitizer
and so look racy to it, are left out. Exits 1 when any report is the project's own.
    tsan_own_races.py SOURCE_FOLDER LOG...
"""
import re
import sys

frame = re.compile(r"^\s+#\d+ (.*)$")


def first_own_frame(stack, root):
    for line in stack:
        if "libtsan" in line or "tsan_" in line:
            continue
        return root in line
    return False


def own(report, root):
    stacks, current = [], None
    for line in report:
        if frame.match(line):
            if current is None:
                current = []
                stacks.append(current)
            current.append(line)
        else:
            current = None
    return any(first_own_frame(s, root) for s in stacks[:2])


def main():
    root, logs = sys.argv[1], sys.argv[2:]
    found = 0
    for log in logs:
        report = None
        for line in open(log, errors="replace"):
            if line.startswith("WARNING: ThreadSanitizer"):
                report = [line]
            elif report is not None:
                if line.startswith("=================="):
                    if own(report, root):
                        found += 1
                        sys.stdout.write(f"{log}:\n" + "".join(report))
                    report = None
                else:
                    report.append(line)
    print(f"tsan: {found} race reports in the project's own code")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
