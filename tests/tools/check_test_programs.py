#!/usr/bin/env python3
"""Fails when a test runs otherwise than its test program's folder asks.

Every test program is made by corvane_tests, which lists it (its environment,
time-out and label) in test_programs.json. What ctest will run
(`ctest --show-only=json-v1`) must match: each program's tests run under a
session bus of their own, with the environment asked for (the X display or
not), a time-out at least the one asked for, the program's label and one
reservation of at least its folder's memory; and no test runs a program of
the build that the list does not name.

    check_test_programs.py <ctest> <build folder> <test_programs.json>
"""
import json
import os
import subprocess
import sys


def read_programs(path):
    programs = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.strip():
                entry = json.loads(line)
                programs[os.path.realpath(entry["program"])] = entry
    return programs


def program_of(command, build):
    """The test program of the build that a test's command runs, else None."""
    for arg in command:
        path = os.path.realpath(arg)
        if path.startswith(build + os.sep) and os.path.isfile(path) and os.access(path, os.X_OK):
            return path
    return None


def faults_of(test, entry):
    props = {p["name"]: p["value"] for p in test.get("properties", [])}
    faults = []
    command = test.get("command", [])
    if not command or os.path.basename(command[0]) != "dbus-run-session":
        faults.append("runs without a session bus of its own")
    env = props.get("ENVIRONMENT", [])
    for wanted in entry["environment"]:
        if wanted not in env:
            faults.append(f"lacks the environment {wanted} (has {env})")
    for found in env:
        if found not in entry["environment"]:
            faults.append(f"has the environment {found}, which its folder does not ask for")
    timeout = props.get("TIMEOUT", 0)
    least = entry["timeout"] * entry["slowdown"]
    if timeout < least:
        faults.append(f"has the time-out {timeout or 'of ctest'}, less than {least} s")
    if entry["label"] not in props.get("LABELS", []):
        faults.append(f"lacks the label {entry['label']} (has {props.get('LABELS', [])})")
    groups = props.get("RESOURCE_GROUPS", [])
    memory = [r["slots"] for g in groups for r in g["requirements"] if r[".type"] == "memory"]
    if len(groups) != 1 or len(memory) != 1 or memory[0] < entry["memory"]:
        faults.append(f"reserves the memory {memory or 'of nothing'} in {len(groups)} groups, "
                      f"not one group of at least its folder's {entry['memory']} MB")
    return faults


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    ctest, build, listing = sys.argv[1], os.path.realpath(sys.argv[2]), sys.argv[3]
    programs = read_programs(listing)
    shown = subprocess.run([ctest, "--show-only=json-v1"], cwd=build, capture_output=True, text=True, check=True)
    tests = json.loads(shown.stdout)["tests"]
    faults = []
    counted = {path: 0 for path in programs}
    for test in tests:
        if test["name"].endswith("_NOT_BUILT"):
            faults.append(f"{test['name']}: the program was not built, so its tests are unknown")
            continue
        program = program_of(test.get("command", []), build)
        if program is None:
            continue  # a script's check (the layer rule, the format)
        entry = programs.get(program)
        if entry is None:
            faults.append(f"{test['name']}: {os.path.basename(program)} is not made by corvane_tests")
            continue
        counted[program] += 1
        faults += [f"{test['name']}: {f}" for f in faults_of(test, entry)]
    faults += [f"{os.path.basename(p)}: ctest runs none of its tests" for p, n in counted.items() if n == 0]
    for fault in faults:
        print(fault)
    print(f"{len(tests)} tests of {len(programs)} programs, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
