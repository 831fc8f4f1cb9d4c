#!/usr/bin/env python3
"""Writes a FONTX2 font derived from an X11 bitmap font, for the comparison
of the FONTX2 front end with the X11 one.

Usage:
  python3 tools/make_fontx.py FONT.pcf.gz|FONT.bdf OUT.fnt --codes single|sjis|unicode
                              [--name NAME] [--pad]

A PCF file (gzip-compressed or not) is turned into BDF by pcf2bdf first.
Each glyph is drawn into the FONTX2 box, the font's width (its widest
advance) by its height (FONT_ASCENT + FONT_DESCENT), where the X11 front
end puts it in the cell: its top FONT_ASCENT - (height + y offset) rows
down, its left the x offset across.

  single   a JIS X 0201 font: glyph b is the glyph of byte b
  sjis     a JIS X 0208 font: its codes in Shift_JIS, one block for each
           run of consecutive codes
  unicode  a JIS X 0208 font: its codes as code page 932 reads them in
           Unicode, one block for each run, the first JIS code of a
           character keeping it

The block count is written as public converters write it, its low byte
alone. --pad pads the file with zero bytes to whole 128-byte records, as
old tools did. Prints one line: the file, its codes, blocks and glyphs, and
the ink it dropped at the box's edges (nothing for a font whose glyphs fit
their box). Standard library only.
"""

import argparse
import gzip
import os
import struct
import subprocess
import sys


def bdf_text(path):
    with open(path, "rb") as f:
        head = f.read(4)
    if head[:2] == b"\x1f\x8b":
        with gzip.open(path, "rb") as f:
            head = f.read(4)
    if head.startswith(b"STAR"):
        opener = gzip.open if path.endswith(".gz") else open
        with opener(path, "rb") as f:
            return f.read().decode("latin-1")
    # pcf2bdf reads gzip-compressed PCF itself.
    out = subprocess.run(["pcf2bdf", path], check=True, capture_output=True)
    return out.stdout.decode("latin-1")


def read_bdf(text):
    """The font's ascent, descent and glyphs: (encoding, advance, width,
    height, x offset, y offset, rows as integers, leftmost pixel at the top
    bit of width bits)."""
    props = {}
    glyphs = []
    lines = iter(text.splitlines())
    for line in lines:
        words = line.split()
        if not words:
            continue
        if words[0] in ("FONT_ASCENT", "FONT_DESCENT"):
            props[words[0]] = int(words[1])
        elif words[0] == "STARTCHAR":
            encoding, advance, bbx = -1, 0, (0, 0, 0, 0)
            rows = []
            for line in lines:
                words = line.split()
                if not words:
                    continue
                if words[0] == "ENCODING":
                    encoding = int(words[1])
                elif words[0] == "DWIDTH":
                    advance = int(words[1])
                elif words[0] == "BBX":
                    bbx = tuple(int(w) for w in words[1:5])
                elif words[0] == "BITMAP":
                    for _ in range(bbx[1]):
                        hexrow = next(lines).strip()
                        bits = len(hexrow) * 4
                        rows.append(int(hexrow, 16) >> (bits - bbx[0]) if bbx[0] else 0)
                elif words[0] == "ENDCHAR":
                    break
            glyphs.append((encoding, advance) + bbx + (rows,))
    return props["FONT_ASCENT"], props["FONT_DESCENT"], glyphs


def box_glyph(glyph, ascent, width, height):
    """The glyph's bytes in the FONTX2 box, and how many set pixels fell
    outside it."""
    _, _, w, h, x_off, y_off, rows = glyph
    top = ascent - (h + y_off)
    box = [0] * height
    dropped = 0
    for r, row in enumerate(rows):
        for x in range(w):
            if not row >> (w - 1 - x) & 1:
                continue
            y, col = top + r, x_off + x
            if 0 <= y < height and 0 <= col < width:
                box[y] |= 1 << (width - 1 - col)
            else:
                dropped += 1
    row_bytes = (width + 7) // 8
    pad = row_bytes * 8 - width
    data = b"".join((bits << pad).to_bytes(row_bytes, "big") for bits in box)
    return data, dropped


def shift_jis(jis):
    j1, j2 = jis >> 8, jis & 0xFF
    r = j1 - 0x21
    lead = (r >> 1) + 0x81 if (r >> 1) <= 30 else (r >> 1) + 0xC1
    if r & 1:
        trail = j2 + 0x7E
    else:
        trail = j2 + 0x1F
        if trail >= 0x7F:
            trail += 1
    return lead << 8 | trail


def is_jis_code(code):
    return 0x21 <= code >> 8 <= 0x7E and 0x21 <= code & 0xFF <= 0x7E


def runs(codes):
    """Consecutive codes as (start, end) blocks, in order."""
    blocks = []
    for code in codes:
        if blocks and blocks[-1][1] + 1 == code:
            blocks[-1][1] = code
        else:
            blocks.append([code, code])
    return blocks


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("font")
    parser.add_argument("out")
    parser.add_argument("--codes", choices=("single", "sjis", "unicode"), required=True)
    parser.add_argument("--name", help="the 8-byte name field (default: the file's name)")
    parser.add_argument("--pad", action="store_true", help="pad to whole 128-byte records")
    args = parser.parse_args()

    ascent, descent, glyphs = read_bdf(bdf_text(args.font))
    width = max(g[1] for g in glyphs)
    height = ascent + descent
    if not 0 < width < 256 or not 0 < height < 256:
        sys.exit(f"make_fontx: a box of {width} x {height} does not fit FONTX2")

    # The first glyph a code is given, as the X11 front end takes it.
    by_code = {}
    for g in glyphs:
        by_code.setdefault(g[0], g)

    if args.codes == "single":
        coded = {b: by_code[b] for b in range(256) if b in by_code}
    elif args.codes == "sjis":
        coded = {shift_jis(c): g for c, g in by_code.items() if is_jis_code(c)}
    else:
        coded = {}
        for c in sorted(c for c in by_code if is_jis_code(c)):
            try:
                unit = ord(shift_jis(c).to_bytes(2, "big").decode("cp932"))
            except UnicodeDecodeError:
                continue
            coded.setdefault(unit, by_code[c])

    name = (args.name or os.path.basename(args.font).split(".")[0].upper())[:8].ljust(8)
    out = bytearray(b"FONTX2" + name.encode("ascii"))
    out += bytes([width, height])
    dropped = 0
    if args.codes == "single":
        blocks = []
        out.append(0)
        blank = bytes((width + 7) // 8 * height)
        for b in range(256):
            data, lost = box_glyph(coded[b], ascent, width, height) if b in coded else (blank, 0)
            out += data
            dropped += lost
    else:
        blocks = runs(sorted(coded))
        out += bytes([1, len(blocks) & 0xFF])
        for start, end in blocks:
            out += struct.pack("<HH", start, end)
        for code in sorted(coded):
            data, lost = box_glyph(coded[code], ascent, width, height)
            out += data
            dropped += lost
    if args.pad:
        out += bytes(-len(out) % 128)
    with open(args.out, "wb") as f:
        f.write(out)
    print(f"{args.out}: {args.codes} codes, {width}x{height}, {len(blocks)} blocks, "
          f"{len(coded)} glyphs, {len(out)} bytes, {dropped} pixels outside the box")


if __name__ == "__main__":
    main()
