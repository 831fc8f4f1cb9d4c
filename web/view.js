// Draws a cell file as kelmu2png does: the A file 16 cells a row in code
// order, the J file as the 94 x 94 grid, each cell framed by a 1-pixel grey
// line; set pixels black, the columns inside the advance tinted, the rest
// white.
'use strict';

const CELL_COLUMNS = 16;
const CELL_ROWS = 15;
const CELL_SIZE = 32;
const A_CELLS = 159;
const J_SIDE = 94;
const COLOURS = {
  background: [0xff, 0xff, 0xff],
  advance: [0xdd, 0xee, 0xff],
  ink: [0x00, 0x00, 0x00],
  grid: [0x99, 0x99, 0x99],
  // Not kelmu2png's: where the page marks the cells of codes without a glyph.
  blank: [0xee, 0xee, 0xee],
};

// 'a', 'j' or null, from the size alone, as kelmu2png takes it.
function kelmuKind(size) {
  if (size === A_CELLS * CELL_SIZE) return 'a';
  if (size === J_SIDE * J_SIDE * CELL_SIZE) return 'j';
  return null;
}

// The file's widthMax: from its name where it follows the tool's naming,
// else the header most cells without ink share (the blank cells').
function widthMaxOf(name, bytes) {
  const named = /(\d+)x\d+[AJ]\.bin$/i.exec(name || '');
  if (named) return Number(named[1]);
  const counts = new Map();
  for (let at = 0; at < bytes.length; at += CELL_SIZE)
    if (!hasInk(bytes, at)) counts.set(bytes[at], (counts.get(bytes[at]) || 0) + 1);
  let best = null;
  for (const [advance, n] of counts) if (best === null || n > counts.get(best)) best = advance;
  return best;
}

function hasInk(bytes, at) {
  for (let i = 2; i < CELL_SIZE; i++) if (bytes[at + i]) return true;
  return false;
}

// A cell as a code without a glyph leaves it: widthMax and nothing drawn.
function isBlankCell(bytes, cell, widthMax) {
  const at = cell * CELL_SIZE;
  return bytes[at] === widthMax && bytes[at + 1] === 0 && !hasInk(bytes, at);
}

function sheetLayout(kind, scale) {
  const columns = kind === 'a' ? 16 : J_SIDE;
  const count = kind === 'a' ? A_CELLS : J_SIDE * J_SIDE;
  const rows = Math.ceil(count / columns);
  return {
    columns, rows, count, scale,
    pitchX: CELL_COLUMNS * scale + 1,
    pitchY: CELL_ROWS * scale + 1,
    width: columns * (CELL_COLUMNS * scale + 1) + 1,
    height: rows * (CELL_ROWS * scale + 1) + 1,
  };
}

// The sheet as RGBA pixels; markBlank tints blank cells apart.
function renderSheet(bytes, kind, scale, markBlank, widthMax) {
  const L = sheetLayout(kind, scale);
  const rgba = new Uint8ClampedArray(L.width * L.height * 4);
  const put = (x, y, c) => {
    const i = (y * L.width + x) * 4;
    rgba[i] = c[0]; rgba[i + 1] = c[1]; rgba[i + 2] = c[2]; rgba[i + 3] = 255;
  };
  for (let y = 0; y < L.height; y++) for (let x = 0; x < L.width; x++) put(x, y, COLOURS.grid);
  for (let cell = 0; cell < L.count; cell++) {
    const at = cell * CELL_SIZE;
    const advance = bytes[at];
    const tint = markBlank && isBlankCell(bytes, cell, widthMax) ? COLOURS.blank : COLOURS.advance;
    const x0 = (cell % L.columns) * L.pitchX + 1;
    const y0 = Math.floor(cell / L.columns) * L.pitchY + 1;
    for (let r = 0; r < CELL_ROWS; r++) {
      const word = bytes[at + 2 + 2 * r] | bytes[at + 3 + 2 * r] << 8;
      for (let x = 0; x < CELL_COLUMNS; x++) {
        const c = (word >> (CELL_COLUMNS - 1 - x)) & 1 ? COLOURS.ink : x < advance ? tint : COLOURS.background;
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
function cellCode(kind, cell) {
  if (kind === 'a') {
    const code = cell < 0x60 ? 0x20 + cell : 0xa1 + cell - 0x60;
    let char = '';
    if (code >= 0x20 && code < 0x7f) char = String.fromCharCode(code);
    else if (code >= 0xa1) char = String.fromCharCode(0xff61 + code - 0xa1);
    return { label: `0x${code.toString(16).toUpperCase()}`, char };
  }
  const j1 = 0x21 + Math.floor(cell / J_SIDE);
  const j2 = 0x21 + cell % J_SIDE;
  let char = eucJp ? eucJp.decode(new Uint8Array([j1 | 0x80, j2 | 0x80])) : '';
  if (char === '\ufffd') char = '';
  const hex = ((j1 << 8) | j2).toString(16).toUpperCase();
  return { label: `JIS 0x${hex} (row ${j1 - 0x20}, column ${j2 - 0x20})`, char };
}
