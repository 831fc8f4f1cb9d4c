// Draws a cell file as kelmu2png does: the A file 16 cells a row in code
// order, the J file as the 94 x 94 grid, each cell framed by a 1-pixel grey
// line; set pixels black, the columns inside the advance tinted, the rest
// white. The cell's layout, C, is the converter's (kelmuLayout in convert.js).
'use strict';

// kelmu2png's, as its sheet lays out the A file.
const A_SHEET_COLUMNS = 16;
const COLOURS = {
  background: [0xff, 0xff, 0xff],
  advance: [0xdd, 0xee, 0xff],
  ink: [0x00, 0x00, 0x00],
  grid: [0x99, 0x99, 0x99],
  // Not kelmu2png's: where the page marks the cells of codes without a glyph.
  blank: [0xee, 0xee, 0xee],
};

// 'a', 'j' or null, from the size alone, as kelmu2png takes it.
function kelmuKind(C, size) {
  if (size === C.aCells * C.cellSize) return 'a';
  if (size === C.jSide * C.jSide * C.cellSize) return 'j';
  return null;
}

function hasInk(C, bytes, at) {
  for (let i = C.headerBytes; i < C.cellSize; i++) if (bytes[at + i]) return true;
  return false;
}

function sheetHasInk(C, bytes) {
  for (let at = 0; at < bytes.length; at += C.cellSize) if (hasInk(C, bytes, at)) return true;
  return false;
}

// For a file dropped on the page, which no run told the widthMax of: the
// header most cells without ink share, as blank cells outnumber the glyphs
// drawn empty in most fonts.
function guessWidthMax(C, bytes) {
  const counts = new Map();
  for (let at = 0; at < bytes.length; at += C.cellSize)
    if (!hasInk(C, bytes, at)) counts.set(bytes[at], (counts.get(bytes[at]) || 0) + 1);
  let best = null;
  for (const [advance, n] of counts) if (best === null || n > counts.get(best)) best = advance;
  return best;
}

// A cell as a code without a glyph leaves it: widthMax and nothing drawn. A
// glyph drawn empty at widthMax looks the same; only the run can tell.
function isBlankCell(C, bytes, cell, widthMax) {
  const at = cell * C.cellSize;
  return bytes[at] === widthMax && bytes[at + 1] === 0 && !hasInk(C, bytes, at);
}

function sheetLayout(C, kind, scale) {
  const columns = kind === 'a' ? A_SHEET_COLUMNS : C.jSide;
  const count = kind === 'a' ? C.aCells : C.jSide * C.jSide;
  const rows = Math.ceil(count / columns);
  return {
    C, columns, rows, count, scale,
    pitchX: C.columns * scale + 1,
    pitchY: C.rows * scale + 1,
    width: columns * (C.columns * scale + 1) + 1,
    height: rows * (C.rows * scale + 1) + 1,
  };
}

// The sheet as RGBA pixels; markBlank, where given, tells the cells to tint
// apart (by their index).
function renderSheet(C, bytes, kind, scale, markBlank) {
  const L = sheetLayout(C, kind, scale);
  const rgba = new Uint8ClampedArray(L.width * L.height * 4);
  const put = (x, y, c) => {
    const i = (y * L.width + x) * 4;
    rgba[i] = c[0]; rgba[i + 1] = c[1]; rgba[i + 2] = c[2]; rgba[i + 3] = 255;
  };
  for (let y = 0; y < L.height; y++) for (let x = 0; x < L.width; x++) put(x, y, COLOURS.grid);
  for (let cell = 0; cell < L.count; cell++) {
    const at = cell * C.cellSize;
    const advance = bytes[at];
    const tint = markBlank && markBlank(cell) ? COLOURS.blank : COLOURS.advance;
    const x0 = (cell % L.columns) * L.pitchX + 1;
    const y0 = Math.floor(cell / L.columns) * L.pitchY + 1;
    for (let r = 0; r < C.rows; r++) {
      const row = at + C.headerBytes + 2 * r;
      const word = bytes[row] | bytes[row + 1] << 8;
      for (let x = 0; x < C.columns; x++) {
        const c = (word >> (C.columns - 1 - x)) & 1 ? COLOURS.ink : x < advance ? tint : COLOURS.background;
        for (let dy = 0; dy < scale; dy++)
          for (let dx = 0; dx < scale; dx++) put(x0 + x * scale + dx, y0 + r * scale + dy, c);
      }
    }
  }
  return { layout: L, rgba };
}

// The cell under sheet pixel (x, y), or -1 on the grid lines and past the cells.
function cellAt(L, x, y) {
  if (x % L.pitchX === 0 || y % L.pitchY === 0) return -1;
  const column = Math.floor(x / L.pitchX);
  const row = Math.floor(y / L.pitchY);
  if (column >= L.columns || row >= L.rows) return -1;
  const cell = row * L.columns + column;
  return cell < L.count ? cell : -1;
}

const eucJp = typeof TextDecoder !== 'undefined' ? new TextDecoder('euc-jp') : null;

// The code of a cell and the character it stands for.
function cellCode(C, kind, cell) {
  if (kind === 'a') {
    const code = cell < 0x60 ? 0x20 + cell : 0xa1 + cell - 0x60;
    let char = '';
    if (code >= 0x20 && code < 0x7f) char = String.fromCharCode(code);
    else if (code >= 0xa1) char = String.fromCharCode(0xff61 + code - 0xa1);
    return { label: `0x${code.toString(16).toUpperCase()}`, char };
  }
  const j1 = 0x21 + Math.floor(cell / C.jSide);
  const j2 = 0x21 + cell % C.jSide;
  let char = eucJp ? eucJp.decode(new Uint8Array([j1 | 0x80, j2 | 0x80])) : '';
  if (char === '\ufffd') char = '';
  const hex = ((j1 << 8) | j2).toString(16).toUpperCase();
  return { label: `JIS 0x${hex} (row ${j1 - 0x20}, column ${j2 - 0x20})`, char };
}
