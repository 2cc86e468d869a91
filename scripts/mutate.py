#!/usr/bin/env python3
"""Plants the small faults of a table one at a time in a copy of the tree and runs the suite.

Each fault is a file, an exact text found once in it, its replacement and what it breaks. The
copy is built once; each fault then costs an incremental build and a run of the tests, which
stop at the first failure. A fault the suite does not notice survives and is printed; a fault the
table marks "unobservable" (with its reason) is expected to survive, and one that no longer does
is printed too, so the table is kept honest. The exit status is 0 when every survivor is one the
table expects.

    python3 scripts/mutate.py                 # every fault of scripts/mutations.json
    python3 scripts/mutate.py --only 3,17     # the faults of these numbers (from 1)
    python3 scripts/mutate.py --grep Observer # the faults of files whose path holds this
    python3 scripts/mutate.py --check         # only check that every text is found once
"""

import argparse
import filecmp
import json
import os
import re
import shutil
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def load_table(path):
    with open(path, encoding="utf-8") as f:
        table = json.load(f)
    for number, fault in enumerate(table, 1):
        fault["number"] = number
        for key in ("file", "find", "replace", "breaks"):
            if key not in fault:
                sys.exit(f"{path}: fault {number} has no '{key}'")
    return table


def check_table(table, source):
    problems = []
    for fault in table:
        path = os.path.join(source, fault["file"])
        if not os.path.exists(path):
            problems.append(f"#{fault['number']}: no file {fault['file']}")
            continue
        with open(path, encoding="utf-8") as f:
            count = f.read().count(fault["find"])
        if count != 1:
            problems.append(f"#{fault['number']} {fault['file']}: text found {count} times")
    return problems


def tracked_files():
    out = subprocess.run(["git", "ls-files", "-co", "--exclude-standard", "-z"], cwd=ROOT,
                         check=True, capture_output=True).stdout
    return [p for p in out.decode().split("\0") if p and os.path.isfile(os.path.join(ROOT, p))]


def sync_copy(copy):
    """Brings the copy up to the working tree, touching only files that differ, so that the
    copy's build stays incremental between runs."""
    wanted = set(tracked_files())
    for rel in wanted:
        src = os.path.join(ROOT, rel)
        dst = os.path.join(copy, rel)
        if os.path.exists(dst) and filecmp.cmp(src, dst, shallow=False):
            continue
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        shutil.copy2(src, dst)
        os.utime(dst)  # newer than the last build, whatever the original's time
    for dirpath, dirnames, filenames in os.walk(copy):
        if os.path.relpath(dirpath, copy).split(os.sep)[0] == "build":
            dirnames[:] = []
            continue
        for name in filenames:
            rel = os.path.relpath(os.path.join(dirpath, name), copy)
            if rel not in wanted:
                os.remove(os.path.join(dirpath, name))


def run(cmd, cwd, timeout):
    try:
        done = subprocess.run(cmd, cwd=cwd, capture_output=True, text=True, timeout=timeout)
        return done.returncode, done.stdout + done.stderr
    except subprocess.TimeoutExpired as e:
        out = (e.stdout or b"") + (e.stderr or b"")
        return -1, out.decode(errors="replace") if isinstance(out, bytes) else out


def build(build_dir, jobs):
    return run(["cmake", "--build", build_dir, "-j", str(jobs)], build_dir, 1800)


def test(build_dir, jobs):
    return run(["ctest", "--test-dir", build_dir, "-j", str(jobs), "--stop-on-failure",
                "--timeout", "60", "--output-on-failure"], build_dir, 900)


def first_failures(output):
    names = re.findall(r"^\s*\d+ - (\S+) \(", output, re.M)
    if not names:
        names = re.findall(r"Test\s+#\d+: (\S+) \.*\s*\*\*\*", output)
    return ", ".join(dict.fromkeys(names[:3])) if names else "(see output)"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--table", default=os.path.join(ROOT, "scripts", "mutations.json"))
    parser.add_argument("--work", default=os.path.join(ROOT, "build", "mutate"),
                        help="where the copy and its build live")
    parser.add_argument("--jobs", type=int, default=6)
    parser.add_argument("--only", help="comma-separated fault numbers")
    parser.add_argument("--grep", help="only faults whose file path contains this")
    parser.add_argument("--check", action="store_true", help="check the table and stop")
    args = parser.parse_args()

    table = load_table(args.table)
    problems = check_table(table, ROOT)
    if problems:
        print("The table does not fit the tree:\n  " + "\n  ".join(problems))
        return 2
    if args.check:
        print(f"{len(table)} faults, each text found once")
        return 0
    chosen = table
    if args.only:
        numbers = {int(n) for n in args.only.split(",")}
        chosen = [f for f in table if f["number"] in numbers]
    if args.grep:
        chosen = [f for f in chosen if args.grep in f["file"]]

    copy = os.path.join(args.work, "src")
    build_dir = os.path.join(copy, "build", "mutate")
    os.makedirs(copy, exist_ok=True)
    sync_copy(copy)
    if not os.path.exists(os.path.join(build_dir, "CMakeCache.txt")):
        code, out = run(["cmake", "-S", copy, "-B", build_dir, "-G", "Ninja",
                         "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                         # A fault may leave a variable unused; it must still build.
                         "-DKESTRUM_WERROR=OFF",
                         "-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON"], copy, 600)
        if code != 0:
            print(out)
            return 2
    print(f"Building the copy in {build_dir}", flush=True)
    code, out = build(build_dir, args.jobs)
    if code == 0:
        code, out = test(build_dir, args.jobs)
    if code != 0:
        print(out[-4000:])
        print("The unchanged tree does not build or pass its tests; no fault can be judged.")
        return 2

    results = []
    started = time.time()
    for fault in chosen:
        path = os.path.join(copy, fault["file"])
        with open(path, encoding="utf-8") as f:
            original = f.read()
        with open(path, "w", encoding="utf-8") as f:
            f.write(original.replace(fault["find"], fault["replace"], 1))
        t0 = time.time()
        try:
            code, out = build(build_dir, args.jobs)
            if code != 0:
                verdict, detail = "unbuilt", out.strip().splitlines()[-1:] or [""]
                detail = detail[0]
            else:
                code, out = test(build_dir, args.jobs)
                verdict = "caught" if code != 0 else "survived"
                detail = first_failures(out) if code != 0 else ""
        finally:
            with open(path, "w", encoding="utf-8") as f:
                f.write(original)
        results.append((fault, verdict, detail))
        mark = {"caught": "caught  ", "survived": "SURVIVED", "unbuilt": "UNBUILT "}[verdict]
        print(f"#{fault['number']:3} {mark} {time.time() - t0:5.1f}s  {fault['file']}: "
              f"{fault['breaks']}" + (f"  [{detail}]" if detail else ""), flush=True)
    build(build_dir, args.jobs)  # leave the copy's build as the tree is

    caught = [r for r in results if r[1] == "caught"]
    survived = [r for r in results if r[1] == "survived"]
    unbuilt = [r for r in results if r[1] == "unbuilt"]
    expected = [r for r in survived if r[0].get("unobservable")]
    unexpected = [r for r in survived if not r[0].get("unobservable")]
    stale = [r for r in caught if r[0].get("unobservable")]
    print(f"\n{len(results)} faults in {time.time() - started:.0f}s: {len(caught)} caught, "
          f"{len(survived)} survived ({len(expected)} listed as unobservable), "
          f"{len(unbuilt)} did not build")
    for fault, _, _ in unexpected:
        print(f"  survivor #{fault['number']} {fault['file']}: {fault['breaks']}")
    for fault, _, _ in expected:
        print(f"  unobservable #{fault['number']} {fault['file']}: {fault['breaks']} "
              f"-- {fault['unobservable']}")
    for fault, _, _ in stale:
        print(f"  now caught, drop its reason: #{fault['number']} {fault['breaks']}")
    for fault, _, detail in unbuilt:
        print(f"  does not build, fix the table: #{fault['number']} {fault['breaks']}: {detail}")
    return 0 if not unexpected and not unbuilt and not stale else 1


if __name__ == "__main__":
    sys.exit(main())
