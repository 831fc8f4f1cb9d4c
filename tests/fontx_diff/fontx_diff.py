"""Converts Debian's X11 fonts, and FONTX2 files that tools/make_fontx.py
derives from them, with ttf2kelmu, and requires the same A and J files
byte for byte: k12 and shnmk14 as Shift_JIS, shnm7x14r single-byte, k12
Unicode-coded with its block count overflowed, shnmk14 padded to 128-byte
records, and the k12 Shift_JIS file gzip-compressed. Then the pairs: -a
shnm7x14r shnmk14, as X11 fonts and as the FONTX2 files made from them,
must give the half-width font's own A file and the kanji font's own J file,
under the kanji font's names.

  python3 fontx_diff.py TTF2KELMU MAKE_FONTX FONT_ROOT

Exit status 0 when every pair agrees, 1 otherwise.
"""

import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile

CELL = 32

KIND = {
    "single": "  FONTX2 bitmap font, single-byte codes",
    "sjis": "  FONTX2 bitmap font, Shift_JIS codes",
    "unicode": "  FONTX2 bitmap font, Unicode codes",
}

# font, codes, make_fontx options, gzip the FONTX2 file
CASES = [
    ("k12.pcf.gz", "sjis", [], False),
    ("k12.pcf.gz", "sjis", [], True),
    ("k12.pcf.gz", "unicode", [], False),
    ("shnmk14.pcf.gz", "sjis", [], False),
    ("shnmk14.pcf.gz", "sjis", ["--pad"], False),
    ("shnm7x14r.pcf.gz", "single", [], False),
]


def convert(tool, font, folder):
    """Runs the tool on font in folder: its lines and {suffix: bytes} of the
    files it wrote, by their WWxHH and kind."""
    os.makedirs(folder)
    run = subprocess.run([tool, font], cwd=folder, capture_output=True, text=True)
    if run.returncode != 0:
        raise RuntimeError(f"{font}: status {run.returncode}: {run.stderr.strip()}")
    files = {}
    for name in os.listdir(folder):
        match = re.search(r"(\d\dx[ \d]\d[AJ])\.bin$", name)
        if match:
            with open(os.path.join(folder, name), "rb") as f:
                files[match.group(1)] = f.read()
    return run.stdout.splitlines(), files


def files_of(tool, args, folder):
    """Runs the tool with args in folder: {name: bytes} of the cell files."""
    os.makedirs(folder)
    run = subprocess.run([tool] + args, cwd=folder, capture_output=True, text=True)
    if run.returncode != 0:
        raise RuntimeError(f"{args}: status {run.returncode}: {run.stderr.strip()}")
    out = {}
    for name in sorted(os.listdir(folder)):
        if name.endswith(".bin"):
            with open(os.path.join(folder, name), "rb") as f:
                out[name] = f.read()
    return out


def check_pair(tool, label, ank, kanji, folder):
    """The pair's files against each half's own: a list of problems."""
    own_ank = files_of(tool, [ank], folder + "-ank")
    own_kanji = files_of(tool, [kanji], folder + "-kanji")
    pair = files_of(tool, ["-a", ank, kanji], folder + "-pair")
    ank_a = [data for name, data in own_ank.items() if name.endswith("A.bin")]
    problems = []
    if sorted(pair) != sorted(own_kanji):
        problems.append(f"files {sorted(pair)}, the kanji font's own {sorted(own_kanji)}")
    for name, data in pair.items():
        if name.endswith("A.bin") and (len(ank_a) != 1 or data != ank_a[0]):
            problems.append(f"{name} is not the half-width font's own A file")
        if name.endswith("J.bin") and data != own_kanji.get(name):
            problems.append(f"{name} is not the kanji font's own J file")
        if name.endswith("A.bin") and drawn(data) == 0:
            problems.append(f"{name} has no ink")
    print(f"{label}: " + ("DIFFERS: " + "; ".join(problems) if problems
                          else f"{', '.join(sorted(pair))}: the half-width font's A file, the kanji font's J file"))
    return problems


def drawn(data):
    return sum(1 for i in range(0, len(data), CELL) if any(data[i + 2:i + CELL]))


def main():
    tool, make_fontx, root = (os.path.abspath(a) for a in sys.argv[1:4])
    work = tempfile.mkdtemp(prefix="kelmu-fontx-diff.")
    failures = 0
    try:
        for n, (font, codes, options, compressed) in enumerate(CASES):
            pcf = os.path.join(root, "X11", "misc", font)
            label = f"{font} as {codes}" + "".join(" " + o for o in options) + (", gzip" if compressed else "")
            fontx = os.path.join(work, f"{n}.fnt")
            made = subprocess.run([sys.executable, make_fontx, pcf, fontx, "--codes", codes] + options,
                                  capture_output=True, text=True)
            if made.returncode != 0:
                print(f"{label}: make_fontx failed: {made.stderr.strip()}")
                failures += 1
                continue
            blocks = int(re.search(r"(\d+) blocks", made.stdout).group(1))
            if compressed:
                with open(fontx, "rb") as f:
                    data = f.read()
                fontx += ".gz"
                with open(fontx, "wb") as f:
                    f.write(gzip.compress(data, mtime=0))
            try:
                _, x11_files = convert(tool, pcf, os.path.join(work, f"{n}-x11"))
                lines, fontx_files = convert(tool, fontx, os.path.join(work, f"{n}-fontx"))
            except RuntimeError as error:
                print(f"{label}: {error}")
                failures += 1
                continue
            expected = [KIND[codes] + (", gzip-compressed" if compressed else "")]
            if codes != "single" and blocks > 255:
                expected.append(f"  FONTX2 block count {blocks & 0xFF} read as {blocks} from the file's size")
            problems = []
            if lines[:len(expected)] != expected:
                problems.append(f"lines {lines[:len(expected)]}, expected {expected}")
            if sorted(x11_files) != sorted(fontx_files) or len(x11_files) != 2:
                problems.append(f"files {sorted(fontx_files)}, the X11 font's {sorted(x11_files)}")
            for suffix in sorted(set(x11_files) & set(fontx_files)):
                a, b = x11_files[suffix], fontx_files[suffix]
                if a != b:
                    cells = [i // CELL for i in range(0, min(len(a), len(b)), CELL) if a[i:i + CELL] != b[i:i + CELL]]
                    problems.append(f"{suffix}.bin differs in {len(cells)} cells, first {cells[:5]}")
            ink = {suffix: drawn(data) for suffix, data in sorted(fontx_files.items())}
            if sum(ink.values()) == 0:
                problems.append("no cell has ink")
            summary = ", ".join(f"{suffix}.bin {len(fontx_files[suffix]) // CELL} cells ({count} with ink)"
                                for suffix, count in ink.items())
            if problems:
                failures += 1
                print(f"{label}: DIFFERS: " + "; ".join(problems))
            else:
                print(f"{label}: {blocks} blocks; {summary}: the same as the X11 font's")
        misc = os.path.join(root, "X11", "misc")
        pairs = [("pair shnm7x14r + shnmk14, X11", os.path.join(misc, "shnm7x14r.pcf.gz"),
                  os.path.join(misc, "shnmk14.pcf.gz")),
                 ("pair shnm7x14r + shnmk14, FONTX2", os.path.join(work, "5.fnt"), os.path.join(work, "3.fnt"))]
        for n, (label, ank, kanji) in enumerate(pairs):
            try:
                if check_pair(tool, label, ank, kanji, os.path.join(work, f"pair{n}")):
                    failures += 1
            except RuntimeError as error:
                print(f"{label}: {error}")
                failures += 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"{len(CASES) + 2 - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
