// The one way both the page's worker and the node check run the converter,
// so that what the check compares is what the page does.
'use strict';

// Makes the module with its standard output and standard error going to
// lines(stream, text) as the converter prints them; options may carry
// wasmBinary.
async function kelmuStart(createKelmu, options) {
  const state = { lines: null };
  const module = await createKelmu(Object.assign({}, options, {
    print: (text) => { if (state.lines) state.lines('out', text); },
    printErr: (text) => { if (state.lines) state.lines('err', text); },
  }));
  return { module, state };
}

// The layout of a cell and of the two files, as the converter writes them.
function kelmuLayout(kelmu) {
  const m = kelmu.module;
  return {
    cellSize: m._kelmu_cell_size(),
    columns: m._kelmu_cell_columns(),
    rows: m._kelmu_cell_rows(),
    headerBytes: m._kelmu_cell_header_bytes(),
    aCells: m._kelmu_a_file_cells(),
    jSide: m._kelmu_jis_grid_side(),
  };
}

function fileAt(m, i, withBytes) {
  const file = { name: m.UTF8ToString(m._kelmu_file_name(i)), widthMax: m._kelmu_file_width_max(i) };
  if (withBytes) {
    const at = m._kelmu_file_bytes(i);
    // HEAPU8 is looked up again: memory may have grown under it.
    file.bytes = m.HEAPU8.slice(at, at + m._kelmu_file_size(i));
    const count = m._kelmu_file_no_glyph_count(i);
    const cells = m._kelmu_file_no_glyph_cells(i);
    file.noGlyph = new Uint16Array(count);
    for (let k = 0; k < count; k++) file.noGlyph[k] = m.HEAPU8[cells + 2 * k] | m.HEAPU8[cells + 2 * k + 1] << 8;
  }
  return file;
}

// Converts bytes (a Uint8Array); lines(stream, text) hears every line as it
// is printed, and progress, when given, each event as the converter meets
// it: { type: 'strike', n, m } as strike n of the m that get files begins,
// { type: 'file', index, name, widthMax } as a file is complete. Returns
// { status, files: [{ name, widthMax, bytes, noGlyph }] }, the files as the
// run left them, a failed run's too; noGlyph lists the cells of codes
// without a glyph. With ank ({ bytes, name }), the run is the command line's
// -a NAME: every A file takes that font's cells. With outlines ({ sizes,
// hinting }, the values of -s and --hinting as checked by sizes.js), the
// run is -s SIZES --hinting HINTING.
function kelmuConvert(kelmu, bytes, lines, progress, ank, outlines) {
  const m = kelmu.module;
  const copies = [];
  const copy = (data) => {
    const at = m._malloc(Math.max(data.length, 1));
    if (at) {
      copies.push(at);
      m.HEAPU8.set(data, at);
    }
    return at;
  };
  const where = copy(bytes);
  // The name as the converter takes it: UTF-8, ended by a zero.
  const ankAt = ank ? copy(ank.bytes) : 0;
  const text = (t) => copy(new Uint8Array([...new TextEncoder().encode(t), 0]));
  const nameAt = ank ? text(ank.name) : 0;
  const sizesAt = outlines ? text(outlines.sizes) : 0;
  const hintingAt = outlines ? text(outlines.hinting) : 0;
  if (!where || (ank && (!ankAt || !nameAt)) || (outlines && (!sizesAt || !hintingAt))) {
    for (const at of copies) m._free(at);
    return { status: 1, files: [], error: 'malloc' };
  }
  try {
    if (progress) {
      m.kelmuEvent = (type, a, b) => {
        if (type === 0) progress({ type: 'strike', n: a, m: b });
        else if (type === 1) progress(Object.assign({ type: 'file', index: a }, fileAt(m, a, false)));
      };
    }
    kelmu.state.lines = lines;
    const status = m._kelmu_convert_run(where, bytes.length, ankAt, ank ? ank.bytes.length : 0, nameAt, sizesAt, hintingAt);
    kelmu.state.lines = null;
    const files = [];
    const count = m._kelmu_file_count();
    for (let i = 0; i < count; i++) files.push(fileAt(m, i, true));
    m._kelmu_release_files();
    return { status, files };
  } finally {
    kelmu.state.lines = null;
    delete m.kelmuEvent;
    for (const at of copies) m._free(at);
  }
}

if (typeof module !== 'undefined') module.exports = { kelmuStart, kelmuLayout, kelmuConvert };
