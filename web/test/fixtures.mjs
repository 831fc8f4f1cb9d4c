// Fonts the checks convert: the real ones they are given, and small ones
// made here, each damaged in the way that reaches a different failure.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

// A BDF font of a charset ("ISO10646-1"), with FAMILY_NAME when family is
// given: glyphs of { code, advance, rows } drawn in a box of rows.length
// rows, their baseline descent rows above the box's foot.
function bdf(family, charset, glyphs, { width, ascent, descent }) {
  const height = ascent + descent;
  const [registry, encoding] = charset.split(/-(?=[^-]*$)/);
  let t = `STARTFONT 2.1\nFONT -Test-${family || 'Fixture'}-Medium-R-Normal--${height}-${height * 10}-75-75-C-${width * 10}-${charset}\n`;
  t += `SIZE ${height} 75 75\nFONTBOUNDINGBOX ${width} ${height} 0 -${descent}\n`;
  const lines = [...(family ? [`FAMILY_NAME "${family}"`] : []), `CHARSET_REGISTRY "${registry}"`,
    `CHARSET_ENCODING "${encoding}"`, `FONT_ASCENT ${ascent}`, `FONT_DESCENT ${descent}`];
  t += `STARTPROPERTIES ${lines.length}\n${lines.join('\n')}\nENDPROPERTIES\nCHARS ${glyphs.length}\n`;
  for (const g of glyphs) {
    t += `STARTCHAR c${g.code.toString(16)}\nENCODING ${g.code}\nSWIDTH 1000 0\nDWIDTH ${g.advance} 0\n`;
    t += `BBX ${width} ${g.rows.length} 0 -${descent}\nBITMAP\n${g.rows.join('\n')}${g.rows.length ? '\n' : ''}ENDCHAR\n`;
  }
  return Buffer.from(t + 'ENDFONT\n');
}

// A JIS X 0208 BDF font of three glyphs: a full-width box, a bar and a dot.
// Its A file is blank.
export function bdfFont() {
  const rows = (...r) => r;
  return bdf('Webcheck', 'JISX0208.1983-0', [
    { code: 0x2121, advance: 12, rows: rows('FFF0', '8010', '8010', '8010', '8010', '8010', '8010', '8010', '8010', '8010', '8010', 'FFF0') },
    { code: 0x3021, advance: 12, rows: rows('0000', '0000', '0000', '0000', 'FFF0', 'FFF0', '0000', '0000', '0000', '0000', '0000', '0000') },
    { code: 0x7426, advance: 12, rows: rows('0000', '0000', '0000', '0000', '0600', '0600', '0000', '0000', '0000', '0000', '0000', '0000') },
  ], { width: 12, ascent: 10, descent: 2 });
}

// A JIS X 0201 BDF font, a pair's half-width half: "A", the yen sign at
// 0x5C and katakana "a" at 0xB1, 6 wide, the space 4; every other code of
// the A file is blank. Its J file is blank.
export function ankFont(height = 12) {
  const top = Array(height - 12).fill('00');
  const rows = (...r) => [...top, ...r];
  return bdf('Webank', 'JISX0201.1976-0', [
    { code: 0x20, advance: 4, rows: rows(...Array(12).fill('00')) },
    { code: 0x41, advance: 6, rows: rows('00', '20', '50', '88', '88', 'F8', '88', '88', '88', '00', '00', '00') },
    { code: 0x5c, advance: 6, rows: rows('00', '88', '88', '50', '20', 'F8', '20', 'F8', '20', '20', '00', '00') },
    { code: 0xb1, advance: 6, rows: rows('00', 'F8', '08', '28', '30', '20', '20', '40', '80', '00', '00', '00') },
  ], { width: 6, ascent: height - 2, descent: 2 });
}

// A Unicode font without a family name, so that its files are the tool's
// "sbit08x 9A.bin" and "sbit08x 9J.bin": "A" is its one glyph with ink and
// its widest (8); every other code of the A file but "B", "C" and 0x7F has
// a glyph drawn empty, 5 wide. Its empty glyphs outnumber its blank cells,
// so only the run's widthMax tells the blank cells apart.
export const sbitBlankCodes = [0x42, 0x43, 0x7f];
export function sbitFont() {
  const empty = Array(9).fill('00');
  const glyphs = [];
  const codes = [];
  for (let c = 0x20; c <= 0x7e; c++) codes.push(c);
  for (let c = 0xff61; c <= 0xff9f; c++) codes.push(c);
  for (const code of codes) {
    if (sbitBlankCodes.includes(code)) continue;
    if (code === 0x41) glyphs.push({ code, advance: 8, rows: ['18', '24', '42', '42', '7E', '42', '42', '00', '00'] });
    else glyphs.push({ code, advance: 5, rows: empty });
  }
  return bdf(null, 'ISO10646-1', glyphs, { width: 8, ascent: 7, descent: 2 });
}

// A monospaced Unicode font whose space (A cell 0) and ideographic space
// U+3000 (J cell 0, JIS 0x2121) are glyphs without ink at its widthMax, 8,
// so that their cells hold the very bytes of a code without a glyph; "A"
// (A cell 0x21) and "あ" (J cell 283, JIS 0x2422) have ink, below row 0.
// Every other code has no glyph.
export const spaceGlyphCells = { a: [0, 0x21], j: [0, 283] };
export function spaceFont() {
  const empty = Array(12).fill('00');
  const ink = ['00', '18', '24', '42', '42', '7E', '42', '42', '42', '00', '00', '00'];
  return bdf('Webspace', 'ISO10646-1', [
    { code: 0x20, advance: 8, rows: empty },
    { code: 0x41, advance: 8, rows: ink },
    { code: 0x3000, advance: 8, rows: empty },
    { code: 0x3042, advance: 8, rows: ink },
  ], { width: 8, ascent: 10, descent: 2 });
}

// A font whose one strike is 16 rows tall and whose glyph needs all 16: no
// file is written.
export function tallFont() {
  return bdf('Webtall', 'ISO10646-1', [
    { code: 0x41, advance: 8, rows: Array(16).fill('FF') },
  ], { width: 8, ascent: 14, descent: 2 });
}

// The same font with its EBDT table moved to the end of the file, so that a
// cut inside its bitmaps comes after the tables every strike needs.
export function bitmapsLast(font) {
  const numTables = font.readUInt16BE(4);
  const records = [];
  for (let i = 0; i < numTables; i++) {
    const at = 12 + 16 * i;
    records.push({ at, tag: font.toString('latin1', at, at + 4), offset: font.readUInt32BE(at + 8), length: font.readUInt32BE(at + 12) });
  }
  const order = [...records.filter((r) => r.tag !== 'EBDT'), ...records.filter((r) => r.tag === 'EBDT')];
  const parts = [Buffer.from(font.subarray(0, 12 + 16 * numTables))];
  let end = parts[0].length;
  for (const r of order) {
    parts[0].writeUInt32BE(end, r.at + 8);
    const padded = Buffer.alloc((r.length + 3) & ~3);
    font.copy(padded, 0, r.offset, r.offset + r.length);
    parts.push(padded);
    end += padded.length;
  }
  return Buffer.concat(parts);
}

function writeFonts(dir, fonts) {
  return fonts.map(([name, bytes]) => {
    const file = path.join(dir, name);
    fs.writeFileSync(file, bytes);
    return { name, file };
  });
}

// Writes the fonts into dir; returns [{ name, file }] in a fixed order.
export function makeFixtures(dir, sampleTtf, extra = []) {
  const sample = fs.readFileSync(sampleTtf);
  const bdf = bdfFont();
  const gz = zlib.gzipSync(bdf);
  const corrupt = Buffer.from(gz);
  // The first bytes of the deflate data after the 10-byte header: a block
  // type no deflate stream has.
  corrupt[10] = 0xff;
  const moved = bitmapsLast(sample);
  const fonts = [
    ['sample.ttf', sample],
    // The table directory alone, then cuts inside the tables and inside the
    // last strike's bitmaps, which leaves files written in part.
    ['sample-cut-40.ttf', sample.subarray(0, 40)],
    ['sample-cut-half.ttf', sample.subarray(0, sample.length >> 1)],
    ['sample-bitmaps-last.ttf', moved],
    ['sample-cut-bitmaps.ttf', moved.subarray(0, moved.length - 2000)],
    ['empty.ttf', Buffer.alloc(0)],
    ['webcheck.bdf', bdf],
    ['webcheck.bdf.gz', gz],
    ['webcheck-cut.bdf.gz', gz.subarray(0, gz.length - 20)],
    ['webcheck-corrupt.bdf.gz', corrupt],
    ['webcheck-trailing.bdf.gz', Buffer.concat([gz, Buffer.from('not gzip')])],
    ['sbit.bdf', sbitFont()],
    ['webtall.bdf', tallFont()],
    ['webspace.bdf', spaceFont()],
  ];
  const out = writeFonts(dir, fonts);
  for (const file of extra) out.push({ name: path.basename(file), file });
  return out;
}

// The half-width halves of pairs, written into dir as makeFixtures writes
// its fonts.
export function makeAnkFixtures(dir) {
  const ank = ankFont();
  const gz = zlib.gzipSync(ank);
  const corrupt = Buffer.from(gz);
  corrupt[10] = 0xff;
  return writeFonts(dir, [
    ['webank.bdf', ank],
    // A name the lines print as given: a space and a character beyond ASCII.
    ['webank ア.bdf.gz', gz],
    ['webank14.bdf', ankFont(14)],
    // Cut inside the glyph of "A".
    ['webank-cut.bdf', ank.subarray(0, ank.indexOf('STARTCHAR c41') + 60)],
    ['webank-corrupt.bdf.gz', corrupt],
  ]);
}
