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

// Converts bytes (a Uint8Array); lines(stream, text) hears every line as it
// is printed and strikes(m) the number of strikes to come (-1 when the font
// cannot be listed). Returns { status, files: [{ name, bytes }] }, the files
// as the run left them, a failed run's too.
function kelmuConvert(kelmu, bytes, lines, strikes) {
  const m = kelmu.module;
  const where = m._malloc(Math.max(bytes.length, 1));
  if (!where) return { status: 1, files: [], error: 'malloc' };
  m.HEAPU8.set(bytes, where);
  try {
    if (strikes) {
      // Its kind lines are printed again by the run itself.
      kelmu.state.lines = null;
      strikes(m._kelmu_count_strikes(where, bytes.length));
    }
    kelmu.state.lines = lines;
    const status = m._kelmu_convert(where, bytes.length);
    kelmu.state.lines = null;
    const files = [];
    const count = m._kelmu_file_count();
    for (let i = 0; i < count; i++) {
      const at = m._kelmu_file_bytes(i);
      const size = m._kelmu_file_size(i);
      // HEAPU8 is looked up again: memory may have grown under it.
      files.push({ name: m.UTF8ToString(m._kelmu_file_name(i)), bytes: m.HEAPU8.slice(at, at + size) });
    }
    m._kelmu_release_files();
    return { status, files };
  } finally {
    kelmu.state.lines = null;
    m._free(where);
  }
}

if (typeof module !== 'undefined') module.exports = { kelmuStart, kelmuConvert };
