// Fonts the checks convert: the real ones they are given, and small ones
// made here, each damaged in the way that reaches a different failure.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

// A JIS X 0208 BDF font of three glyphs: a full-width box, a bar and a dot.
export function bdfFont() {
  const glyphs = [
    { code: 0x2121, rows: ['FFF0', '8010', '8010', '8010', '8010', '8010', '8010', '8010', '8010', '8010', '8010', 'FFF0'] },
    { code: 0x3021, rows: ['0000', '0000', '0000', '0000', 'FFF0', 'FFF0', '0000', '0000', '0000', '0000', '0000', '0000'] },
    { code: 0x7426, rows: ['0000', '0000', '0000', '0000', '0600', '0600', '0000', '0000', '0000', '0000', '0000', '0000'] },
  ];
  let t = 'STARTFONT 2.1\nFONT -Test-Webcheck-Medium-R-Normal--12-120-75-75-C-120-JISX0208.1983-0\n';
  t += 'SIZE 12 75 75\nFONTBOUNDINGBOX 12 12 0 -2\nSTARTPROPERTIES 4\n';
  t += 'FAMILY_NAME "Webcheck"\nCHARSET_REGISTRY "JISX0208.1983"\nCHARSET_ENCODING "0"\n';
  t += 'FONT_ASCENT 10\nENDPROPERTIES\n';
  t += `CHARS ${glyphs.length}\n`;
  for (const g of glyphs) {
    t += `STARTCHAR c${g.code.toString(16)}\nENCODING ${g.code}\nSWIDTH 1000 0\nDWIDTH 12 0\nBBX 12 12 0 -2\nBITMAP\n`;
    t += g.rows.join('\n') + '\nENDCHAR\n';
  }
  return Buffer.from(t + 'ENDFONT\n');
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
  ];
  const out = fonts.map(([name, bytes]) => {
    const file = path.join(dir, name);
    fs.writeFileSync(file, bytes);
    return { name, file };
  });
  for (const file of extra) out.push({ name: path.basename(file), file });
  return out;
}
