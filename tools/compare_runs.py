#!/usr/bin/env python3
"""Runs two builds of ttf2kelmu on the same inputs and holds them to each other
byte for byte: standard output, standard error, exit status and every file
written (names and bytes), each run in a fresh empty folder.

    tools/compare_runs.py BASE_BIN NEW_BIN INPUTS_DIR [--mutants N] [--seed S]
                          [--jobs J] [--timeout SECONDS] [--keep DIR]

Every file of INPUTS_DIR is an input, and so are N mutated copies of them
(1000 by default), made with a fixed seed: the same seed makes the same
copies. Prints the counts and each input that differs, with what differs;
exits 1 when any does.
"""

import argparse
import concurrent.futures
import hashlib
import os
import random
import shutil
import subprocess
import sys
import tempfile

INTERESTING = [0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF]


def mutate(data: bytes, rng: random.Random) -> bytes:
    """A copy of data with one to eight edits: bytes flipped, set to edge
    values or at random, 16- and 32-bit fields set to edges, a span cut out,
    copied over, or the file cut short."""
    out = bytearray(data)
    for _ in range(rng.randint(1, 8)):
        if not out:
            out = bytearray(rng.randbytes(rng.randint(1, 64)))
            continue
        kind = rng.randrange(8)
        at = rng.randrange(len(out))
        if kind == 0:
            out[at] ^= 1 << rng.randrange(8)
        elif kind == 1:
            out[at] = rng.choice(INTERESTING)
        elif kind == 2:
            out[at] = rng.randrange(256)
        elif kind == 3:
            value = rng.choice([0, 1, 0x7F, 0x80, 0xFF, 0x7FFF, 0x8000, 0xFFFF])
            out[at:at + 2] = value.to_bytes(2, "big")
        elif kind == 4:
            value = rng.choice([0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, len(out), len(out) + 1])
            out[at:at + 4] = (value & 0xFFFFFFFF).to_bytes(4, "big")
        elif kind == 5:
            end = min(len(out), at + rng.randint(1, 256))
            del out[at:end]
        elif kind == 6:
            src = rng.randrange(len(out))
            span = out[src:src + rng.randint(1, 64)]
            out[at:at + len(span)] = span
        else:
            del out[rng.randint(0, len(out)):]
    return bytes(out)


def run(binary: str, font: str, timeout: float):
    """What a run in a fresh folder leaves: streams, status, files."""
    folder = tempfile.mkdtemp(prefix="compare-run-")
    try:
        try:
            done = subprocess.run([binary, font], cwd=folder, capture_output=True, timeout=timeout)
            status = done.returncode
            out, err = done.stdout, done.stderr
        except subprocess.TimeoutExpired as expired:
            status = "timeout"
            out, err = expired.stdout or b"", expired.stderr or b""
        files = {}
        for name in sorted(os.listdir(folder)):
            with open(os.path.join(folder, name), "rb") as f:
                files[name] = hashlib.sha256(f.read()).hexdigest()
        return {"status": status, "stdout": out, "stderr": err, "files": files}
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def difference(base, new) -> str:
    parts = []
    for key in ("status", "stdout", "stderr"):
        if base[key] != new[key]:
            parts.append(f"{key}: {base[key]!r:.200} against {new[key]!r:.200}")
    if base["files"] != new["files"]:
        names = sorted(set(base["files"]) | set(new["files"]))
        changed = [n for n in names if base["files"].get(n) != new["files"].get(n)]
        parts.append("files: " + ", ".join(changed[:8]) + (" ..." if len(changed) > 8 else ""))
    return "; ".join(parts)


def compare(base_bin, new_bin, font, timeout):
    return difference(run(base_bin, font, timeout), run(new_bin, font, timeout))


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("base_bin")
    parser.add_argument("new_bin")
    parser.add_argument("inputs_dir")
    parser.add_argument("--mutants", type=int, default=1000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--timeout", type=float, default=20)
    parser.add_argument("--keep", help="write the mutated copies here (else a scratch folder, removed)")
    args = parser.parse_args()

    base_bin, new_bin = os.path.abspath(args.base_bin), os.path.abspath(args.new_bin)
    seeds = sorted(os.path.join(args.inputs_dir, n) for n in os.listdir(args.inputs_dir)
                   if os.path.isfile(os.path.join(args.inputs_dir, n)))
    seeds = [os.path.abspath(p) for p in seeds]
    if not seeds:
        print(f"no inputs in {args.inputs_dir}", file=sys.stderr)
        return 2

    mutant_dir = args.keep or tempfile.mkdtemp(prefix="compare-mutants-")
    os.makedirs(mutant_dir, exist_ok=True)
    rng = random.Random(args.seed)
    contents = {}
    mutants = []
    for i in range(args.mutants):
        origin = seeds[rng.randrange(len(seeds))]
        if origin not in contents:
            with open(origin, "rb") as f:
                contents[origin] = f.read()
        path = os.path.join(mutant_dir, f"mutant{i:04d}-{os.path.basename(origin)}")
        with open(path, "wb") as f:
            f.write(mutate(contents[origin], rng))
        mutants.append(path)

    failures = 0
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            for label, inputs in (("inputs", seeds), ("mutants", mutants)):
                results = list(pool.map(lambda p: compare(base_bin, new_bin, p, args.timeout), inputs))
                differing = [(p, d) for p, d in zip(inputs, results) if d]
                failures += len(differing)
                print(f"{label}: {len(inputs) - len(differing)} of {len(inputs)} the same, {len(differing)} differ")
                for path, diff in differing:
                    print(f"  {os.path.basename(path)}: {diff}")
    finally:
        if not args.keep:
            shutil.rmtree(mutant_dir, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
