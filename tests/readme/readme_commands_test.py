#!/usr/bin/env python3
"""Every shell command of the README, run as written and in order on a fresh copy.

The copy holds the repository's files (tracked ones and new ones not ignored, as they are in
the working tree) and nothing else: no build folder. Beside it, as beside the checkout,
`../shared/data/real` reaches the real data and `../shared/data/peer` the peer corpus when
the checkout has them.

(The checkout's real data is the folder given as REAL_DATA_FOLDER, ../shared/data/real by
default; the copy's ../shared/data/real links to it.)

The commands are the lines of the README's code blocks (indented or fenced) that start with
a program: a path (`./build/...`, `scripts/...`) or a command such as cmake, printf or
python3; other lines of code blocks are output or option listings. Each runs with bash from
the copy's root, with "0" on standard input (the menu's exit, for the interactive run
command). A command works when it exits with status 0 and writes nothing to standard error
(the program exits with 0 even when a file cannot be opened, but says so there). After the
last one, no file of the copy may have changed or appeared outside what .gitignore ignores.

Some commands are not run, each with its reason printed:
  - the test command: it runs the whole suite, this test among them, which is what ctest is
    doing already;
  - the benchmarks and the long fuzz runs: minutes of timing and a clang build, not a check;
  - .ci/run: the suite twice and the fuzzers;
  - commands that read ../shared/data/real or ../shared/data/peer, when it is absent: the
    test then exits with 77, which ctest shows as skipped (as it does, running nothing,
    outside a git checkout).

Usage: readme_commands_test.py SOURCE_ROOT [REAL_DATA_FOLDER [PEER_DATA_FOLDER]]
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP_CODE = 77
REAL_DATA = "../shared/data/real"
PEER_DATA = "../shared/data/peer"
TIMEOUT = 1200  # s per command: a build on a busy two-core machine

PROGRAM = re.compile(r"^(\./|build/|scripts/|prep/|tools/|\.ci/|lab/)\S*"
                     r"|^(cmake|ctest|printf|python3|git|diff|cmp|cp|mkdir|bash|sh|hyperfine|"
                     r"valgrind|rnx2rtkp|echo|cat|ls)(\s|$)")

NOT_RUN = [
    (re.compile(r"\bctest\b"),
     "runs the whole suite, this test among them: ctest is already running it"),
    (re.compile(r"_bench(mark)?\b|bench/(run|archives)\.sh|TAVORIN_BENCHMARKS=ON"),
     "a benchmark: minutes of timing, not a check"),
    (re.compile(r"fuzz-long\.sh"), "builds the fuzz targets with clang and fuzzes for minutes"),
    (re.compile(r"\.ci/run"), "the suite twice and the fuzzers"),
]


def code_blocks(text):
    """The README's code blocks, each a list of lines, in order."""
    blocks, current, fenced = [], None, False
    previous_blank = True
    for line in text.split("\n"):
        if line.startswith("```"):
            if fenced:
                blocks.append(current)
                current, fenced = None, False
            else:
                current, fenced = [], True
            continue
        if fenced:
            current.append(line)
            continue
        if line.startswith("    ") and (current is not None or previous_blank):
            if current is None:
                current = []
            current.append(line[4:])
        elif line.strip() == "" and current is not None:
            current.append("")
        else:
            if current is not None:
                blocks.append(current)
            current = None
        previous_blank = line.strip() == ""
    if current is not None:
        blocks.append(current)
    return blocks


def commands(text):
    """(block number, command) for the command lines of the code blocks, continuation lines
    joined."""
    found = []
    for index, block in enumerate(code_blocks(text)):
        pending = ""
        for line in block:
            if pending:
                pending += " " + line.strip()
            elif PROGRAM.match(line):
                pending = line.strip()
            else:
                continue
            if pending.endswith("\\"):
                pending = pending[:-1].rstrip()
                continue
            found.append((index, pending))
            pending = ""
    return found


def fresh_copy(root, folder, real_data, peer_data):
    """The repository's files copied into folder/tavorin, with git's index of them."""
    listed = subprocess.run(
        ["git", "-C", root, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
        check=True, capture_output=True).stdout.decode().split("\0")
    copy = os.path.join(folder, "tavorin")
    for name in filter(None, listed):
        source = os.path.join(root, name)
        if not os.path.isfile(source):
            continue  # deleted in the working tree
        target = os.path.join(copy, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy2(source, target)
    for data, name in ((real_data, "real"), (peer_data, "peer")):
        if os.path.isdir(data):
            os.makedirs(os.path.join(folder, "shared", "data"), exist_ok=True)
            os.symlink(data, os.path.join(folder, "shared", "data", name))
    git = ["git", "-C", copy, "-c", "init.defaultBranch=main"]
    subprocess.run(git + ["init", "-q"], check=True)
    subprocess.run(git + ["add", "-A"], check=True)
    return copy


def reason_not_to_run(command, copy):
    for pattern, reason in NOT_RUN:
        if pattern.search(command):
            return reason, False
    for data in (REAL_DATA, PEER_DATA):
        if data in command and not os.path.isdir(os.path.join(copy, data)):
            return data + " is absent", True
    return None, False


def main():
    root = os.path.abspath(sys.argv[1])
    real_data = os.path.abspath(sys.argv[2] if len(sys.argv) > 2
                                else os.path.join(root, REAL_DATA))
    peer_data = os.path.abspath(sys.argv[3] if len(sys.argv) > 3
                                else os.path.join(root, PEER_DATA))
    with open(os.path.join(root, "README.md"), encoding="utf-8") as readme:
        listed = commands(readme.read())
    if not listed:
        print("no command found in README.md")
        return 1
    inside = subprocess.run(["git", "-C", root, "rev-parse", "--is-inside-work-tree"],
                            capture_output=True) if shutil.which("git") else None
    if inside is None or inside.returncode != 0:
        print("not run: git and a git checkout are needed to tell the repository's files")
        return SKIP_CODE
    failures, data_missing = [], False
    with tempfile.TemporaryDirectory(prefix="tavorin-readme-") as folder:
        copy = fresh_copy(root, folder, real_data, peer_data)
        skipped_block = None
        for number, (block, command) in enumerate(listed, start=1):
            reason, for_data = reason_not_to_run(command, copy)
            if reason is None and block == skipped_block:
                reason = "it follows, in its block, a command that did not run"
            if reason is not None:
                print("[%d] not run (%s): %s" % (number, reason, command))
                data_missing = data_missing or for_data
                skipped_block = block
                continue
            print("[%d] run: %s" % (number, command), flush=True)
            try:
                result = subprocess.run(["bash", "-c", command], cwd=copy, input=b"0\n",
                                        capture_output=True, timeout=TIMEOUT)
            except subprocess.TimeoutExpired:
                failures.append("%s\n  ran past %d s" % (command, TIMEOUT))
                break
            err = result.stderr.decode("latin-1")
            if result.returncode != 0 or err:
                out = result.stdout.decode("latin-1")
                failures.append("%s\n  exit status %d\n  standard error:\n%s\n  standard output "
                                "(end):\n%s" % (command, result.returncode, err[-3000:],
                                                out[-1500:]))
                break  # the commands after it build on it
        # Against the index made of the fresh copy: changed files, then new ones.
        status = subprocess.run(["git", "-C", copy, "diff", "--name-status"], check=True,
                                capture_output=True).stdout.decode()
        status += subprocess.run(["git", "-C", copy, "ls-files", "--others",
                                  "--exclude-standard"],
                                 check=True, capture_output=True).stdout.decode()
        if status.strip():
            failures.append("the commands changed or added files outside the ignored "
                            "folders:\n" + status)
    for failure in failures:
        print("FAILED: " + failure)
    if failures:
        return 1
    if data_missing:
        print("skipped in part: the commands that read %s or %s did not run" %
              (REAL_DATA, PEER_DATA))
        return SKIP_CODE
    print("%d commands, all work as written" % len(listed))
    return 0


if __name__ == "__main__":
    sys.exit(main())
