#!/usr/bin/env python3
"""Runs tallix under every cap on its address space, in 4 KiB steps, from the
least cap under which it starts to the first under which its run is whole,
for creation, verification and -i verification with few and with many
operands (or listing lines), and environments of several sizes. Every run
must end with status 0 and the whole output, with status 1 and an error line
that memory ran out, or with the dynamic loader's status 127, before tallix
runs; never by a signal. Slow (half a minute on eleven cores, minutes on a
few), so run by hand:

    python3 tests/cap_sweep.py build/release/tallix --jobs 10

It prints one line per configuration and the totals, and exits with 1 when
any run ended otherwise."""

import argparse
import multiprocessing
import os
import resource
import subprocess
import sys
import tempfile
import time

STEP = 4096
COUNTS = (1, 2_000, 16_000, 20_000, 50_000)
ENVIRONMENT_SIZES = (0, 2_112, 8_192, 65_536)
MODES = ("create", "verify", "verify -i")
OUT_OF_MEMORY = os.strerror(12).encode()  # ENOMEM
# The arguments and the environment share a quarter of the stack's limit
# (2 MiB with the usual 8 MiB) with the pointers to them: names of 40 bytes
# where that leaves room, shorter ones for 50,000 operands.
LONG_NAME = 40
SHORT_NAME = 28


def name_of(number, count):
    length = LONG_NAME if count <= 20_000 else SHORT_NAME
    stem = "f%06d_" % number
    return stem + "x" * (length - len(stem) - 4) + ".dat"


def environment(size):
    """An environment whose strings, each with its terminating null byte,
    take size bytes: one variable, or none."""
    if size == 0:
        return {}
    return {"PAD": "x" * (size - len("PAD=") - 1)}


def make_files(root, count):
    """A directory of count empty files, a listing of them and the same
    listing for -i with twenty of its names (or its only one) in upper case:
    where the memory for the directory's index cannot be had, each such name
    costs a reading of the directory, and 50,000 of them would take hours."""
    directory = os.path.join(root, str(count))
    os.mkdir(directory)
    names = [name_of(number, count) for number in range(count)]
    for name in names:
        open(os.path.join(directory, name), "wb").close()
    with open(os.path.join(directory, "list.sfv"), "w") as listing:
        listing.writelines(name + " 00000000\n" for name in names)
    with open(os.path.join(directory, "upper.sfv"), "w") as listing:
        every = max(1, count // 20)
        listing.writelines((name.upper() if number % every == 0 else name) + " 00000000\n"
                           for number, name in enumerate(names))
    return directory, names


def arguments_for(mode, names):
    if mode == "create":
        return names
    if mode == "verify":
        return ["-f", "list.sfv"]
    return ["-i", "-f", "upper.sfv"]


def run(tallix, arguments, directory, env, cap):
    def limit():
        if cap:
            resource.setrlimit(resource.RLIMIT_AS, (cap, cap))

    done = subprocess.run([tallix] + arguments, cwd=directory, env=env, preexec_fn=limit,
                          stdin=subprocess.DEVNULL, capture_output=True, check=False)
    status = done.returncode if done.returncode >= 0 else 128 - done.returncode
    return status, done.stdout, done.stderr


def without_time(out, mode):
    """A new listing's first line holds the time at which it was made."""
    return out.split(b"\n", 1)[-1] if mode == "create" else out


def outcome(result, whole, mode):
    status, out, err = result
    if status == 0 and without_time(out, mode) == without_time(whole[1], mode) and err == whole[2]:
        return "whole"
    if status == 1 and any(line.endswith(OUT_OF_MEMORY) for line in err.split(b"\n")):
        return "out of memory"
    if status == 127:
        return "loader"
    if status > 128:
        return "signal"
    return "other"


def sweep(job):
    tallix, mode, count, env_size, directory, names = job
    started = time.monotonic()
    arguments = arguments_for(mode, names)
    env = environment(env_size)
    whole = run(tallix, arguments, directory, env, 0)
    if whole[0] != 0:
        return job[1:4], {"uncapped run failed": 1}, [whole[2][:200]], time.monotonic() - started

    def starts(cap):
        return run(tallix, arguments, directory, env, cap)[0] in (0, 1)

    refused, least = 0, 256 << 20
    while least - refused > STEP:
        middle = (refused + least) // 2 // STEP * STEP
        if starts(middle):
            least = middle
        else:
            refused = middle
    counts = {}
    odd = []
    cap = least
    while True:
        result = run(tallix, arguments, directory, env, cap)
        kind = outcome(result, whole, mode)
        counts[kind] = counts.get(kind, 0) + 1
        if kind in ("signal", "other") and len(odd) < 3:
            odd.append("cap %d KiB: status %d, %r" % (cap // 1024, result[0], result[2][-200:]))
        if kind == "whole" or cap > (256 << 20):
            break
        cap += STEP
    counts["first cap (KiB)"] = least // 1024
    counts["whole at (KiB)"] = cap // 1024
    return job[1:4], counts, odd, time.monotonic() - started


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("tallix", help="the program to run")
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--counts", type=int, nargs="*", default=COUNTS)
    parser.add_argument("--environments", type=int, nargs="*", default=ENVIRONMENT_SIZES)
    parser.add_argument("--modes", nargs="*", default=MODES, choices=MODES)
    options = parser.parse_args()
    tallix = os.path.abspath(options.tallix)
    started = time.monotonic()
    totals = {}
    failed = False
    with tempfile.TemporaryDirectory() as root:
        files = {count: make_files(root, count) for count in options.counts}
        # -i keeps a directory's reading only once the directory has not
        # changed for two seconds; before that it reads the directory for
        # every name that it looks up.
        time.sleep(3)
        # The largest first, so that they do not end the sweep alone.
        jobs = [(tallix, mode, count, env_size) + files[count]
                for count in sorted(options.counts, reverse=True)
                for env_size in options.environments for mode in options.modes]
        with multiprocessing.Pool(options.jobs) as pool:
            for (mode, count, env_size), counts, odd, seconds in pool.imap_unordered(sweep, jobs):
                print("%-9s %6d operands, environment %6d bytes: %s (%.0f s)" %
                      (mode, count, env_size, ", ".join("%s %d" % item for item in sorted(counts.items())), seconds))
                for line in odd:
                    print("    " + line)
                for kind, number in counts.items():
                    if not kind.endswith("(KiB)"):
                        totals[kind] = totals.get(kind, 0) + number
                failed = failed or any(kind in counts for kind in ("signal", "other", "uncapped run failed"))
    print("runs: %s; %.0f s" % (", ".join("%s %d" % item for item in sorted(totals.items())),
                                time.monotonic() - started))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
