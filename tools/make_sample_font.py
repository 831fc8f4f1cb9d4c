#!/usr/bin/env python3
"""Writes examples/sample.ttf, a small bitmap-only TrueType font drawn below,
and examples/sample_glyphs.txt, the cells that ttf2kelmu must make of it.

Usage:  python3 tools/make_sample_font.py

Standard library only; the same bytes on every run.
"""

import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
FONT_PATH = os.path.join(ROOT, "examples", "sample.ttf")
LISTING_PATH = os.path.join(ROOT, "examples", "sample_glyphs.txt")

FONT_NAME = "KelmuSample"
UNITS_PER_EM = 1024

# Half-width glyphs: a 5 x 9 box, seven rows above the baseline and two below.
# Each band starts with the UTF-16 codes of its columns.
HALF_WIDTH = """
0020   0021   0022   0023   0024   0025   0026   0027   0028   0029
.....  ..#..  .#.#.  .#.#.  ..#..  ##...  .##..  ..#..  ...#.  .#...
.....  ..#..  .#.#.  .#.#.  .####  ##..#  #..#.  ..#..  ..#..  ..#..
.....  ..#..  .#.#.  #####  #.#..  ...#.  #.#..  .#...  .#...  ...#.
.....  ..#..  .....  .#.#.  .###.  ..#..  .#...  .....  .#...  ...#.
.....  ..#..  .....  #####  ..#.#  .#...  #.#.#  .....  .#...  ...#.
.....  .....  .....  .#.#.  ####.  #..##  #..#.  .....  ..#..  ..#..
.....  ..#..  .....  .#.#.  ..#..  ...##  .##.#  .....  ...#.  .#...
.....  .....  .....  .....  .....  .....  .....  .....  .....  .....
.....  .....  .....  .....  .....  .....  .....  .....  .....  .....

002A   002B   002C   002D   002E   002F   0030   0031   0032   0033
.....  .....  .....  .....  .....  .....  .###.  ..#..  .###.  #####
..#..  ..#..  .....  .....  .....  ....#  #...#  .##..  #...#  ...#.
#.#.#  ..#..  .....  .....  .....  ...#.  #..##  ..#..  ....#  ..#..
.###.  #####  .....  #####  .....  ..#..  #.#.#  ..#..  ...#.  ...#.
#.#.#  ..#..  .##..  .....  .....  .#...  ##..#  ..#..  ..#..  ....#
..#..  ..#..  ..#..  .....  .##..  #....  #...#  ..#..  .#...  #...#
.....  .....  .#...  .....  .##..  .....  .###.  .###.  #####  .###.
.....  .....  .....  .....  .....  .....  .....  .....  .....  .....
.....  .....  .....  .....  .....  .....  .....  .....  .....  .....

0034   0035   0036   0037   0038   0039   003A   003B   003C   003D
...#.  #####  ..##.  #####  .###.  .###.  .....  .....  ...#.  .....
..##.  #....  .#...  ....#  #...#  #...#  .##..  .##..  ..#..  .....
.#.#.  ####.  #....  ...#.  #...#  #...#  .##..  .##..  .#...  #####
#..#.  ....#  ####.  ..#..  .###.  .####  .....  .....  #....  .....
#####  ....#  #...#  .#...  #...#  ....#  .##..  .##..  .#...  #####
...#.  #...#  #...#  .#...  #...#  ...#.  .##..  ..#..  ..#..  .....
...#.  .###.  .###.  .#...  .###.  .##..  .....  .#...  ...#.  .....
.....  .....  .....  .....  .....  .....  .....  .....  .....  .....
.....  .....  .....  .....  .....  .....  .....  .....  .....  .....

003E   003F   0040   0041   0042   0043   0044   0045   0046   0047
.#...  .###.  .###.  .###.  ####.  .###.  ###..  #####  #####  .###.
..#..  #...#  #...#  #...#  #...#  #...#  #..#.  #....  #....  #...#
...#.  ....#  ....#  #...#  #...#  #....  #...#  #....  #....  #....
....#  ...#.  .##.#  #####  ####.  #....  #...#  ####.  ####.  #.###
...#.  ..#..  #.#.#  #...#  #...#  #....  #...#  #....  #....  #...#
..#..  .....  #.#.#  #...#  #...#  #...#  #..#.  #....  #....  #...#
.#...  ..#..  .###.  #...#  ####.  .###.  ###..  #####  #....  .####
.....  .....  .....  .....  .....  .....  .....  .....  .....  .....
.....  .....  .....  .....  .....  .....  .....  .....  .....  .....

0048   0049   004A   004B   004C   004D   004E   004F   0050   0051
#...#  .###.  ..###  #...#  #....  #...#  #...#  .###.  ####.  .###.
#...#  ..#..  ...#.  #..#.  #....  ##.##  #...#  #...#  #...#  #...#
#...#  ..#..  ...#.  #.#..  #....  #.#.#  ##..#  #...#  #...#  #...#
#####  ..#..  ...#.  ##...  #....  #.#.#  #.#.#  #...#  ####.  #...#
#...#  ..#..  ...#.  #.#..  #....  #...#  #..##  #...#  #....  #.#.#
#...#  ..#..  #..#.  #..#.  #....  #...#  #...#  #...#  #....  #..#.
#...#  .###.  .##..  #...#  #####  #...#  #...#  .###.  #....  .##.#
.....  .....  .....  .....  .....  .....  .....  .....  .....  .....
.....  .....  .....  .....  .....  .....  .....  .....  .....  .....

0052   0053   0054   0055   0056   0057   0058   0059   005A   005B
####.  .####  #####  #...#  #...#  #...#  #...#  #...#  #####  .###.
#...#  #....  ..#..  #...#  #...#  #...#  #...#  #...#  ....#  .#...
#...#  #....  ..#..  #...#  #...#  #...#  .#.#.  .#.#.  ...#.  .#...
####.  .###.  ..#..  #...#  #...#  #.#.#  ..#..  ..#..  ..#..  .#...
#.#..  ....#  ..#..  #...#  #...#  #.#.#  .#.#.  ..#..  .#...  .#...
#..#.  ....#  ..#..  #...#  .#.#.  #.#.#  #...#  ..#..  #....  .#...
#...#  ####.  ..#..  .###.  ..#..  .#.#.  #...#  ..#..  #####  .###.
.....  .....  .....  .....  .....  .....  .....  .....  .....  .....
.....  .....  .....  .....  .....  .....  .....  .....  .....  .....

005C   005D   005E   005F   0060   0061   0062   0063   0064   0065
.....  .###.  ..#..  .....  .#...  .....  #....  .....  ....#  .....
#....  ...#.  .#.#.  .....  ..#..  .....  #....  .....  ....#  .....
.#...  ...#.  #...#  .....  ...#.  .###.  #.##.  .###.  .##.#  .###.
..#..  ...#.  .....  .....  .....  ....#  ##..#  #....  #..##  #...#
...#.  ...#.  .....  .....  .....  .####  #...#  #....  #...#  #####
....#  ...#.  .....  .....  .....  #...#  #...#  #...#  #...#  #....
.....  .###.  .....  #####  .....  .####  ####.  .###.  .####  .###.
.....  .....  .....  .....  .....  .....  .....  .....  .....  .....
.....  .....  .....  .....  .....  .....  .....  .....  .....  .....

0066   0067   0068   0069   006A   006B   006C   006D   006E   006F
..##.  .....  #....  ..#..  ...#.  #....  .##..  .....  .....  .....
.#..#  .....  #....  .....  .....  #....  ..#..  .....  .....  .....
.#...  .####  #.##.  .##..  ..##.  #..#.  ..#..  ##.#.  #.##.  .###.
###..  #...#  ##..#  ..#..  ...#.  #.#..  ..#..  #.#.#  ##..#  #...#
.#...  #...#  #...#  ..#..  ...#.  ##...  ..#..  #.#.#  #...#  #...#
.#...  #...#  #...#  ..#..  ...#.  #.#..  ..#..  #...#  #...#  #...#
.#...  .####  #...#  .###.  ...#.  #..#.  .###.  #...#  #...#  .###.
.....  ....#  .....  .....  #..#.  .....  .....  .....  .....  .....
.....  .###.  .....  .....  .##..  .....  .....  .....  .....  .....

0070   0071   0072   0073   0074   0075   0076   0077   0078   0079
.....  .....  .....  .....  .#...  .....  .....  .....  .....  .....
.....  .....  .....  .....  .#...  .....  .....  .....  .....  .....
####.  .####  #.##.  .###.  ###..  #...#  #...#  #...#  #...#  #...#
#...#  #...#  ##..#  #....  .#...  #...#  #...#  #...#  .#.#.  #...#
#...#  #...#  #....  .###.  .#...  #...#  #...#  #.#.#  ..#..  #...#
#...#  #...#  #....  ....#  .#..#  #..##  .#.#.  #.#.#  .#.#.  #...#
####.  .####  #....  ####.  ..##.  .##.#  ..#..  .#.#.  #...#  .####
#....  ....#  .....  .....  .....  .....  .....  .....  .....  ....#
#....  ....#  .....  .....  .....  .....  .....  .....  .....  .###.

007A   007B   007C   007D   007E   FF61   FF62   FF63   FF71   FF72
.....  ...#.  ..#..  .#...  .....  .....  ###..  .....  #####  ....#
.....  ..#..  ..#..  ..#..  .....  .....  #....  .....  ....#  ...#.
#####  ..#..  ..#..  ..#..  .#...  .....  #....  .....  .#.#.  ..#..
...#.  .#...  ..#..  ...#.  #.#.#  .....  #....  ....#  .##..  .##..
..#..  ..#..  ..#..  ..#..  ...#.  ###..  .....  ....#  .#...  #.#..
.#...  ..#..  ..#..  ..#..  .....  #.#..  .....  ....#  .#...  ..#..
#####  ...#.  ..#..  .#...  .....  ###..  .....  ..###  #....  ..#..
.....  .....  .....  .....  .....  .....  .....  .....  .....  .....
.....  .....  .....  .....  .....  .....  .....  .....  .....  .....

FF73   FF76   FF9D   FF9E
..#..  .#...  .....  #.#..
#####  #####  #...#  #.#..
#...#  .#..#  .#..#  .....
....#  .#..#  ....#  .....
...#.  .#..#  ...#.  .....
..#..  #...#  ..#..  .....
.#...  #..#.  ##...  .....
.....  .....  .....  .....
.....  .....  .....  .....
"""

# Full-width glyphs: an 11 x 11 box.
FULL_WIDTH = """
3042         3044         3046         30A2         30A4         30A6
....#......  ...........  ...####....  ...........  .........#.  .....#.....
.#######...  .#.........  ...........  ##########.  ........#..  .....#.....
....#......  .#......#..  ..######...  .........#.  .......#...  ###########
....#.###..  .#.......#.  .#......#..  ....#...#..  .....##....  #.........#
...####..#.  .#.......#.  ........#..  ....#.##...  ...##.#....  #.........#
..#.##....#  .#........#  ........#..  ....#......  .#....#....  .........#.
.#..#.#...#  .#........#  .......#...  ....#......  ......#....  .........#.
.#.#..#...#  .#........#  ......#....  ...#.......  ......#....  ........#..
.##...#..#.  ..#..#.....  .....#.....  ...#.......  ......#....  .......#...
..#..#..#..  ...##......  ...##......  ..#........  ......#....  .....##....
.....##....  ...........  ...........  .#.........  ......#....  ...##......

4E00         4E09         4E8C         65E5         672C
...........  ...........  ...........  ..#######..  .....#.....
...........  .#########.  ...........  ..#.....#..  .....#.....
...........  ...........  .#########.  ..#.....#..  ###########
...........  ...........  ...........  ..#.....#..  ....###....
...........  ...........  ...........  ..#.....#..  ...#.#.#...
###########  ..#######..  ...........  ..#######..  ..#..#..#..
...........  ...........  ...........  ..#.....#..  .#...#...#.
...........  ...........  ...........  ..#.....#..  #..#####..#
...........  ...........  ###########  ..#.....#..  .....#.....
...........  ###########  ...........  ..#.....#..  .....#.....
...........  ...........  ...........  ..#######..  .....#.....
"""


def parse_bands(text, box_width, box_height):
    """code -> list of rows, from bands of drawings side by side."""
    lines = [line for line in text.split("\n") if line.strip()]
    drawings = {}
    band = box_height + 1
    if len(lines) % band:
        raise SystemExit("a band of drawings has the wrong number of rows")
    for start in range(0, len(lines), band):
        codes = [int(word, 16) for word in lines[start].split()]
        rows = [line.split() for line in lines[start + 1:start + band]]
        for column, code in enumerate(codes):
            drawing = [row[column] for row in rows]
            if any(len(r) != box_width or set(r) - set("#.") for r in drawing):
                raise SystemExit("drawing %04X is not %d columns of '#' and '.'" % (code, box_width))
            drawings[code] = drawing
    return drawings


HALF = parse_bands(HALF_WIDTH, 5, 9)
FULL = parse_bands(FULL_WIDTH, 11, 11)
HALF_BOX_ASCENT = 7  # rows of the half-width box above the baseline

# Glyph 0 is .notdef, without images; then the codes in order.
CODES = sorted(HALF) + sorted(FULL)
GLYPH_OF = {code: index + 1 for index, code in enumerate(CODES)}
NUM_GLYPHS = len(CODES) + 1
ASCII = [c for c in sorted(HALF) if c < 0x80]
KANA = [c for c in sorted(HALF) if c >= 0x80]
KANJI_KANA = sorted(FULL)

# A glyph placed in a strike: its rows (after cropping, if any) and metrics.


class Image:
    def __init__(self, rows, width, bearing_x, bearing_y, advance):
        self.rows = rows
        self.width = width
        self.height = len(rows)
        self.bearing_x = bearing_x
        self.bearing_y = bearing_y
        self.advance = advance


def place(drawing, scale, box_left, box_top, advance, crop):
    """The drawing scaled, its box's top-left pixel at (box_left, box_top)
    from the origin (box_top counted up from the baseline)."""
    rows = ["".join(ch * scale for ch in row) for row in drawing for _ in range(scale)]
    width = len(rows[0])
    if not crop:
        return Image(rows, width, box_left, box_top, advance)
    inked = [y for y, row in enumerate(rows) if "#" in row]
    if not inked:
        return Image([], 0, 0, 0, advance)
    columns = [x for x in range(width) if any(row[x] == "#" for row in rows)]
    x0, x1 = columns[0], columns[-1] + 1
    y0, y1 = inked[0], inked[-1] + 1
    return Image([row[x0:x1] for row in rows[y0:y1]], x1 - x0, box_left + x0, box_top - y0, advance)


class Group:
    """One index subtable: the codes it holds and how they are placed."""

    def __init__(self, codes, index_format, image_format, box_left, box_top, advance,
                 crop=True, scale=1, leave_out=()):
        self.codes = codes
        self.index_format = index_format
        self.image_format = image_format
        self.box_left = box_left
        self.box_top = box_top
        self.advance = advance
        self.crop = crop
        self.scale = scale
        self.leave_out = leave_out  # in the subtable's glyph range, but no image

    def images(self):
        """(glyph, Image or None), in glyph order."""
        result = []
        for code in self.codes:
            drawing = HALF.get(code) or FULL[code]
            image = None
            if code not in self.leave_out:
                image = place(drawing, self.scale, self.box_left, self.box_top, self.advance, self.crop)
            result.append((GLYPH_OF[code], image))
        return result


class StrikeDesign:
    def __init__(self, ppem, width_max, max_before_bl, min_after_bl, groups):
        self.ppem = ppem
        self.width_max = width_max
        self.max_before_bl = max_before_bl
        self.min_after_bl = min_after_bl
        self.groups = groups

    def cell_height(self):
        return (self.max_before_bl - self.min_after_bl) % 256


# StrikeDesign(ppem, widthMax, maxBeforeBL, minAfterBL, subtables);
# Group(codes, indexFormat, imageFormat, box left, box top, advance).
# Image format 5 stands only under index formats 2 and 5, which give the
# metrics it leaves out; those groups keep the uncropped box.
STRIKES = [
    StrikeDesign(12, 12, 10, -2, [
        Group(ASCII, 1, 1, 0, 7, 6),
        Group(KANA, 3, 2, 0, 7, 6),
        Group(KANJI_KANA, 4, 7, 0, 10, 12, leave_out=(0x4E09,)),
    ]),
    StrikeDesign(13, 12, 11, -2, [
        Group(ASCII, 2, 5, 1, 7, 7, crop=False),
        Group(KANA, 1, 6, 1, 7, 7),
        Group(KANJI_KANA, 5, 5, 0, 10, 12, crop=False),
    ]),
    # A row too tall for the cell by its line, but its glyphs' ink fits in 13.
    StrikeDesign(14, 14, 12, -4, [
        Group(ASCII + KANA, 3, 1, 1, 7, 7),
        Group(KANJI_KANA, 1, 6, 1, 11, 14),
    ]),
    StrikeDesign(16, 16, 12, -3, [
        Group(ASCII, 3, 6, 2, 7, 8),
        Group(KANA, 2, 5, 2, 9, 8, crop=False),
        Group(KANJI_KANA, 1, 2, 2, 12, 16),
    ]),
    StrikeDesign(24, 24, 20, -4, [
        Group(ASCII + KANA, 1, 7, 0, 14, 12, scale=2),
        Group(KANJI_KANA, 4, 2, 0, 20, 24, scale=2),
    ]),
]
# Codes without an image in any strike: no cmap entry, or glyph 0.
BLANK_CODES = [0x007F, 0xFF9F, 0x3043, 0x4E9C]


# --- bytes ---

def u8(v):
    return struct.pack(">B", v)


def i8(v):
    return struct.pack(">b", v)


def u16(v):
    return struct.pack(">H", v % 65536 if v < 0 else v)


def i16(v):
    return struct.pack(">h", v)


def u32(v):
    return struct.pack(">I", v & 0xFFFFFFFF)


def pad4(data):
    return data + b"\0" * (-len(data) % 4)


def bitmap(image, byte_aligned):
    bits = []
    for row in image.rows:
        bits += [ch == "#" for ch in row]
        if byte_aligned:
            bits += [False] * (-len(row) % 8)
    bits += [False] * (-len(bits) % 8)
    return bytes(sum(bit << (7 - i) for i, bit in enumerate(bits[k:k + 8]))
                 for k in range(0, len(bits), 8))


def small_metrics(image):
    return (u8(image.height) + u8(image.width) + i8(image.bearing_x) + i8(image.bearing_y)
            + u8(image.advance))


def big_metrics(image, ppem):
    return (u8(image.height) + u8(image.width) + i8(image.bearing_x) + i8(image.bearing_y)
            + u8(image.advance) + i8(-(image.width // 2)) + i8(0) + u8(ppem))


def glyph_image(image_format, image, ppem):
    if image_format == 1:
        return small_metrics(image) + bitmap(image, True)
    if image_format == 2:
        return small_metrics(image) + bitmap(image, False)
    if image_format == 5:
        return bitmap(image, False)
    if image_format == 6:
        return big_metrics(image, ppem) + bitmap(image, True)
    if image_format == 7:
        return big_metrics(image, ppem) + bitmap(image, False)
    raise SystemExit("no image format %d" % image_format)


def index_subtable(group, ppem, ebdt):
    """Appends the group's images to ebdt; returns (first, last, subtable)."""
    entries = group.images()
    image_data_offset = len(ebdt)
    offsets = []
    for glyph, image in entries:
        offsets.append(len(ebdt) - image_data_offset)
        if image is not None:
            ebdt += glyph_image(group.image_format, image, ppem)
    offsets.append(len(ebdt) - image_data_offset)
    first, last = entries[0][0], entries[-1][0]
    header = u16(group.index_format) + u16(group.image_format) + u32(image_data_offset)
    fmt = group.index_format
    if fmt in (1, 3):
        if [g for g, _ in entries] != list(range(first, last + 1)):
            raise SystemExit("index formats 1 and 3 need consecutive glyphs")
        put = u32 if fmt == 1 else u16
        return first, last, pad4(header + b"".join(put(o) for o in offsets))
    if fmt == 4:
        listed = [(g, o) for (g, image), o in zip(entries, offsets) if image is not None]
        pairs = b"".join(u16(g) + u16(o) for g, o in listed) + u16(0) + u16(offsets[-1])
        return first, last, pad4(header + u32(len(listed)) + pairs)
    if fmt in (2, 5):
        images = [image for _, image in entries]
        sizes = {o2 - o1 for o1, o2 in zip(offsets, offsets[1:])}
        metrics = {(i.width, i.height, i.bearing_x, i.bearing_y, i.advance) for i in images}
        if None in images or len(sizes) != 1 or len(metrics) != 1:
            raise SystemExit("index formats 2 and 5 need images of one size and one set of metrics")
        constant = u32(sizes.pop()) + big_metrics(images[0], ppem)
        if fmt == 2:
            return first, last, header + constant
        glyphs = [g for g, _ in entries]
        return first, last, pad4(header + constant + u32(len(glyphs)) + b"".join(u16(g) for g in glyphs))
    raise SystemExit("no index format %d" % fmt)


def line_metrics(strike, images):
    min_origin_sb = min(i.bearing_x for i in images)
    min_advance_sb = min(i.advance - i.bearing_x - i.width for i in images)
    return (i8(strike.max_before_bl) + i8(strike.min_after_bl) + u8(strike.width_max)
            + i8(1) + i8(0) + i8(0)                     # caretSlopeNumerator, Denominator, caretOffset
            + i8(min_origin_sb) + i8(min_advance_sb)
            + i8(strike.max_before_bl) + i8(strike.min_after_bl)
            + i8(0) + i8(0))                            # pad1, pad2


def bitmap_tables():
    ebdt = bytearray(u32(0x00020000))                   # version
    size_tables = b""
    arrays = b""
    array_start = 8 + 48 * len(STRIKES)
    for strike in STRIKES:
        subtables = [index_subtable(g, strike.ppem, ebdt) for g in strike.groups]
        array = b""
        body = b""
        array_size = 8 * len(subtables)
        for first, last, data in subtables:
            array += u16(first) + u16(last) + u32(array_size + len(body))
            body += data
        images = [i for g in strike.groups for _, i in g.images() if i is not None]
        size_tables += (u32(array_start + len(arrays))        # indexSubTableArrayOffset
                        + u32(len(array) + len(body))         # indexTablesSize
                        + u32(len(subtables))                 # numberOfIndexSubTables
                        + u32(0)                              # colorRef
                        + line_metrics(strike, images)        # hori
                        + b"\0" * 12                          # vert
                        + u16(subtables[0][0])                # startGlyphIndex
                        + u16(subtables[-1][1])               # endGlyphIndex
                        + u8(strike.ppem) + u8(strike.ppem)   # ppemX, ppemY
                        + u8(1)                               # bitDepth
                        + i8(1))                              # flags: horizontal
        arrays += array + body
    eblc = u32(0x00020000) + u32(len(STRIKES)) + size_tables + arrays
    return eblc, bytes(ebdt)


# --- character map ---

def cmap_format4():
    # Consecutive codes on consecutive glyphs share a segment; the hiragana
    # go through glyphIdArray, so that the small kana between them get glyph 0.
    segments = []  # (startCode, endCode, idDelta, glyphs or None)
    for code in CODES:
        if 0x3042 <= code <= 0x3046:
            continue
        if segments and segments[-1][1] == code - 1 and GLYPH_OF[code] == GLYPH_OF[code - 1] + 1:
            start, _, delta, _ = segments[-1]
            segments[-1] = (start, code, delta, None)
        else:
            segments.append((code, code, (GLYPH_OF[code] - code) % 65536, None))
    segments.append((0x3042, 0x3046, 0, [GLYPH_OF.get(c, 0) for c in range(0x3042, 0x3047)]))
    segments.append((0xFFFF, 0xFFFF, 1, None))
    segments.sort(key=lambda s: s[1])
    seg_count = len(segments)
    glyph_id_array = []
    id_range_offsets = []
    for i, (start, end, delta, glyphs) in enumerate(segments):
        if glyphs is None:
            id_range_offsets.append(0)
        else:
            id_range_offsets.append(2 * (seg_count - i) + 2 * len(glyph_id_array))
            glyph_id_array += glyphs
    entry_selector = seg_count.bit_length() - 1
    search_range = 2 << entry_selector
    body = (u16(2 * seg_count)                          # segCountX2
            + u16(search_range)                         # searchRange
            + u16(entry_selector)                       # entrySelector
            + u16(2 * seg_count - search_range)         # rangeShift
            + b"".join(u16(s[1]) for s in segments)     # endCode
            + u16(0)                                    # reservedPad
            + b"".join(u16(s[0]) for s in segments)     # startCode
            + b"".join(u16(s[2]) for s in segments)     # idDelta
            + b"".join(u16(o) for o in id_range_offsets)
            + b"".join(u16(g) for g in glyph_id_array))
    return u16(4) + u16(6 + len(body)) + u16(0) + body  # format, length, language


def cmap_format0():
    glyphs = bytes(GLYPH_OF[c] if c in ASCII else 0 for c in range(256))
    return u16(0) + u16(6 + 256) + u16(0) + glyphs     # format, length, language


def cmap_table():
    mac = cmap_format0()
    windows = cmap_format4()
    header_size = 4 + 8 * 2
    return (u16(0) + u16(2)                             # version, numTables
            + u16(1) + u16(0) + u32(header_size)        # Macintosh Roman
            + u16(3) + u16(1) + u32(header_size + len(mac))  # Windows Unicode BMP
            + mac + windows)


# --- other tables ---

NAMES = [
    (1, "KelmuSample"),
    (2, "Regular"),
    (3, "KelmuSample Regular 1.000"),
    (4, "KelmuSample"),
    (5, "Version 1.000"),
    (6, "KelmuSample"),
]


def name_table():
    records = []
    for platform, encoding, language, encode in ((1, 0, 0, lambda t: t.encode("ascii")),
                                                 (3, 1, 0x0409, lambda t: t.encode("utf-16-be"))):
        for name_id, text in NAMES:
            records.append((platform, encoding, language, name_id, encode(text)))
    storage = b""
    data = b""
    for platform, encoding, language, name_id, text in records:
        data += (u16(platform) + u16(encoding) + u16(language) + u16(name_id)
                 + u16(len(text)) + u16(len(storage)))
        storage += text
    return u16(0) + u16(len(records)) + u16(6 + 12 * len(records)) + data + storage


def advance_units(code):
    return UNITS_PER_EM // 2 if code in HALF else UNITS_PER_EM


ASCENT, DESCENT = UNITS_PER_EM * 10 // 12, UNITS_PER_EM * 2 // 12


def head_table():
    return (u32(0x00010000)                             # version
            + u32(0x00010000)                           # fontRevision
            + u32(0)                                    # checkSumAdjustment, set last
            + u32(0x5F0F3CF5)                           # magicNumber
            + u16(0x000B)                               # flags
            + u16(UNITS_PER_EM)                         # unitsPerEm
            + b"\0" * 8 + b"\0" * 8                     # created, modified
            + i16(0) + i16(-DESCENT)                    # xMin, yMin
            + i16(UNITS_PER_EM) + i16(ASCENT)           # xMax, yMax
            + u16(0)                                    # macStyle
            + u16(12)                                   # lowestRecPPEM
            + i16(2)                                    # fontDirectionHint
            + i16(0) + i16(0))                          # indexToLocFormat, glyphDataFormat


def hhea_table():
    return (u32(0x00010000)                             # version
            + i16(ASCENT) + i16(-DESCENT) + i16(0)      # ascender, descender, lineGap
            + u16(UNITS_PER_EM)                         # advanceWidthMax
            + i16(0) + i16(0) + i16(UNITS_PER_EM)       # minLeftSideBearing, minRightSideBearing, xMaxExtent
            + i16(1) + i16(0) + i16(0)                  # caretSlopeRise, caretSlopeRun, caretOffset
            + b"\0" * 8                                 # reserved
            + i16(0)                                    # metricDataFormat
            + u16(NUM_GLYPHS))                          # numberOfHMetrics


def hmtx_table():
    advances = [UNITS_PER_EM // 2] + [advance_units(c) for c in CODES]
    return b"".join(u16(a) + i16(0) for a in advances)


def maxp_table():
    return u32(0x00010000) + u16(NUM_GLYPHS) + u16(0) * 4 + u16(1) + u16(0) * 8


def os2_table():
    return (u16(1)                                      # version
            + i16(UNITS_PER_EM * 3 // 4)                # xAvgCharWidth
            + u16(400) + u16(5)                         # usWeightClass, usWidthClass
            + u16(0)                                    # fsType
            + i16(UNITS_PER_EM // 2) * 2 + i16(0) + i16(UNITS_PER_EM // 8)   # ySubscript X/Y size and offsets
            + i16(UNITS_PER_EM // 2) * 2 + i16(0) + i16(UNITS_PER_EM // 3)   # ySuperscript X/Y size and offsets
            + i16(UNITS_PER_EM // 12) + i16(UNITS_PER_EM // 4)               # yStrikeoutSize, yStrikeoutPosition
            + i16(0)                                    # sFamilyClass
            + b"\0" * 10                                # panose
            + u32(1 << 0)                               # ulUnicodeRange1: Basic Latin
            + u32(1 << 17 | 1 << 18 | 1 << 27)          # ulUnicodeRange2: hiragana, katakana, CJK ideographs
            + u32(1 << 4)                               # ulUnicodeRange3: halfwidth forms
            + u32(0)                                    # ulUnicodeRange4
            + b"NONE"                                   # achVendID
            + u16(0x0040)                               # fsSelection: regular
            + u16(min(CODES)) + u16(max(CODES))         # usFirstCharIndex, usLastCharIndex
            + i16(ASCENT) + i16(-DESCENT) + i16(0)      # sTypoAscender, sTypoDescender, sTypoLineGap
            + u16(ASCENT) + u16(DESCENT)                # usWinAscent, usWinDescent
            + u32(0x00020001) + u32(0))                 # ulCodePageRange1 (Latin 1, JIS), 2


def post_table():
    return (u32(0x00030000)                             # version
            + u32(0)                                    # italicAngle
            + i16(-UNITS_PER_EM // 10) + i16(UNITS_PER_EM // 20)  # underlinePosition, underlineThickness
            + u32(0)                                    # isFixedPitch
            + u32(0) * 4)                               # min/maxMemType42, min/maxMemType1


def checksum(data):
    data = pad4(data)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def build_sfnt(tables):
    tags = sorted(tables)
    entry_selector = len(tags).bit_length() - 1
    search_range = 16 << entry_selector
    directory = (u32(0x00010000) + u16(len(tags)) + u16(search_range)
                 + u16(entry_selector) + u16(16 * len(tags) - search_range))
    offset = len(directory) + 16 * len(tags)
    body = b""
    head_offset = None
    for tag in tags:
        data = tables[tag]
        if tag == "head":
            head_offset = offset + len(body)
        directory += tag.encode("ascii") + u32(checksum(data)) + u32(offset + len(body)) + u32(len(data))
        body += pad4(data)
    font = bytearray(directory + body)
    font[head_offset + 8:head_offset + 12] = u32(0xB1B0AFBA - checksum(bytes(font)))
    return bytes(font)


# --- the expected cells ---

CELL_ROWS, CELL_COLUMNS = 15, 16


def ink_span(strike):
    """(highest, lowest) row above the baseline that the strike's glyphs set,
    or None when none has ink."""
    boxes = [(image.bearing_y, image.bearing_y - image.height)
             for group in strike.groups for _, image in group.images()
             if image is not None and image.width and image.height]
    if not boxes:
        return None
    return max(top for top, _ in boxes), min(bottom for _, bottom in boxes)


def strike_line(strike):
    """(H, ascent) the strike's cells are drawn with, or None when it is
    passed over: a strike taller than the cell is drawn on its glyphs' own
    line when their ink fits."""
    h = strike.cell_height()
    if h <= CELL_ROWS:
        return h, h + strike.min_after_bl
    span = ink_span(strike)
    if span and span[0] - span[1] <= CELL_ROWS:
        return span[0] - span[1], span[0]
    return None


def expected_rows(image, strike):
    """The cell rows, by the placement rule: the glyph's top row stands
    its bearingY below the line's ascent."""
    ascent = strike_line(strike)[1]
    top = ascent - image.bearing_y
    rows = [["."] * CELL_COLUMNS for _ in range(CELL_ROWS)]
    for r, row in enumerate(image.rows):
        for x, pixel in enumerate(row):
            y, column = top + r, image.bearing_x + x
            if pixel == "#" and 0 <= y < CELL_ROWS and 0 <= column < CELL_COLUMNS:
                rows[y][column] = "#"
    return ["".join(row) for row in rows]


def cell_of(code):
    """('A' or 'J', cell number) of a UTF-16 code, through code page 932."""
    encoded = chr(code).encode("cp932")
    if len(encoded) == 1:
        b = encoded[0]
        if 0x20 <= b <= 0x7F:
            return "A", b - 0x20
        if 0xA1 <= b <= 0xDF:
            return "A", b - 0xA1 + 96
        raise SystemExit("U+%04X has no cell" % code)
    s1, s2 = encoded
    if s1 >= 0xE0:
        s1 -= 0x40
    j1 = (s1 - 0x81) * 2 + 0x21
    if s2 >= 0x9F:
        j1 += 1
        j2 = s2 - 0x7E
    else:
        j2 = s2 - 0x1F - (1 if s2 >= 0x80 else 0)
    return "J", (j1 - 0x21) * 94 + (j2 - 0x21)


FILE_SIZES = {"A": 159 * 32, "J": 8836 * 32}


def file_name(strike, kind):
    return "%s%02dx%2d%s.bin" % (FONT_NAME, strike.width_max, strike_line(strike)[0], kind)


def listing():
    assert cell_of(0x3042) == ("J", 283)
    out = [
        "# The cells ttf2kelmu must write for examples/sample.ttf. Written with the font by",
        "# tools/make_sample_font.py from the same drawings: edit the script, not this file.",
        "#",
        "# strike <ppem> widthMax <w> maxBeforeBL <a> minAfterBL <b> H <h> [fits <rows>] converted|skipped",
        "# file <name> <bytes>                     (the files of a converted strike, in writing order)",
        "# cell <file> <cell number> <advance> U+<code> glyph|blank",
        "# then the cell's 15 rows, leftmost pixel first, '#' set.",
    ]
    for strike in STRIKES:
        h = strike.cell_height()
        line = strike_line(strike)
        usable = line is not None
        fits = " fits %d" % line[0] if usable and line[0] != h else ""
        out.append("")
        out.append("strike %d widthMax %d maxBeforeBL %d minAfterBL %d H %d%s %s" % (
            strike.ppem, strike.width_max, strike.max_before_bl, strike.min_after_bl, h, fits,
            "converted" if usable else "skipped"))
        if not usable:
            continue
        for kind in "AJ":
            out.append("file %s %d" % (file_name(strike, kind), FILE_SIZES[kind]))
        placed = {}
        for group in strike.groups:
            for code in group.codes:
                placed[code] = dict(group.images())[GLYPH_OF[code]]
        cells = [(code, placed.get(code)) for code in CODES + BLANK_CODES]
        for code, image in sorted(cells, key=lambda c: (cell_of(c[0]), c[0])):
            kind, number = cell_of(code)
            if image is None:
                advance, rows, what = strike.width_max, ["." * CELL_COLUMNS] * CELL_ROWS, "blank"
            else:
                advance, rows, what = image.advance, expected_rows(image, strike), "glyph"
            out.append("cell %s %d %d U+%04X %s" % (file_name(strike, kind), number, advance, code, what))
            out += rows
    return "\n".join(out) + "\n"


def main():
    eblc, ebdt = bitmap_tables()
    tables = {
        "EBDT": ebdt,
        "EBLC": eblc,
        "OS/2": os2_table(),
        "cmap": cmap_table(),
        "head": head_table(),
        "hhea": hhea_table(),
        "hmtx": hmtx_table(),
        "maxp": maxp_table(),
        "name": name_table(),
        "post": post_table(),
    }
    with open(FONT_PATH, "wb") as f:
        f.write(build_sfnt(tables))
    with open(LISTING_PATH, "w", newline="\n") as f:
        f.write(listing())


if __name__ == "__main__":
    main()
