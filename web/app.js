// The page: a font goes to the worker, its lines and files come back; a
// kelmu file is shown as it is. A second font, where chosen, gives the A
// cells, as the tool's -a does.
'use strict';

const $ = (id) => document.getElementById(id);
// cells: the cell layout, which the worker reports once the converter is
// loaded; loading: until then, when pending (the file chosen last, or null)
// is kept for it. ank: the -a font ({ name, bytes }), or null; font: the font
// file last converted, which a new -a font or new sizes convert again.
// zoomChosen: the zoom is the user's, else each sheet first fits its box.
const state = {
  files: [], shown: -1, fontName: '', ankName: '', worker: null, cells: null, busy: false, strike: null, lastOut: '',
  lastErr: '', ank: null, font: null, loading: false, pending: null, zoomChosen: false,
};

function setStatus(text) { $('status').textContent = text; }

// The converter runs in a Web Worker, which a page opened from disk (origin
// "null") may not start: it says so and how to serve it, in the README's
// words, rather than wait for a worker that never comes.
const fromDisk = location.protocol === 'file:';
const serveCommand = 'web/build.sh && node web/test/serve.mjs';
function showServeHint() {
  const code = document.createElement('code');
  code.textContent = serveCommand;
  $('status').replaceChildren('This page must be served, not opened from disk: the converter runs in a Web Worker, ' +
    'which the browser does not start for a file:// page. In the source folder run ', code,
    ' and open the address it prints (http://127.0.0.1:…/).');
}

// Browsers' messages may end in a full stop of their own.
const sentence = (text) => text.replace(/\.*$/, '.');

function workerFailed(text) {
  state.busy = false;
  state.loading = false;
  state.cells = null;
  $('progress').hidden = true;
  delete $('status').dataset.ready;
  setStatus(text);
  $('status').dataset.failed = 'true';
}

function startWorker() {
  let worker;
  try {
    worker = new Worker('worker.js');
  } catch (error) {
    workerFailed(sentence(`The converter could not start: ${error.message}`));
    return null;
  }
  if (!state.cells) state.loading = true;
  worker.onmessage = (event) => onWorkerMessage(event.data);
  worker.onerror = (event) => workerFailed(sentence(`The converter could not run: ${event.message || 'the worker failed'}`));
  return worker;
}

function onWorkerMessage(message) {
  if (message.type === 'ready') {
    state.cells = message.layout;
    state.loading = false;
    $('status').dataset.ready = 'true';
    const pending = state.pending;
    state.pending = null;
    if (pending) openFile(pending);
    else if (!state.busy) showWaiting();
  } else if (message.type === 'failed') {
    workerFailed(sentence(`The converter could not load: ${message.message}`));
  } else if (message.type === 'line') {
    addLine(message.stream, message.text);
    if (message.stream === 'out') state.lastOut = message.text;
    else state.lastErr = message.text;
  } else if (message.type === 'strike') {
    state.strike = { n: message.n, m: message.m, files: 0 };
    // Each strike writes its A file and its J file.
    $('progress').max = 2 * message.m;
    $('progress').value = 2 * (message.n - 1);
    setStatus(`Converting: strike ${message.n} of ${message.m}`);
  } else if (message.type === 'file') {
    const s = state.strike;
    if (s) {
      s.files++;
      $('progress').value = 2 * (s.n - 1) + s.files;
      setStatus(`Converting: strike ${s.n} of ${s.m}, wrote ${message.name}`);
    }
  } else if (message.type === 'done') {
    state.busy = false;
    $('progress').hidden = true;
    $('log').dataset.status = String(message.status);
    setStatus(doneStatus(message.status, message.files.length, message.ms));
    $('status').dataset.ms = message.ms.toFixed(1);
    $('status').dataset.done = 'true';
    showFiles(message.files.map((f) => ({
      name: f.name, widthMax: f.widthMax, bytes: new Uint8Array(f.bytes.buffer || f.bytes), noGlyph: new Set(f.noGlyph),
    })));
  }
}

// What a finished run comes to, in words; the lines above say the rest.
function doneStatus(status, count, ms) {
  const run = state.ankName ? `${state.fontName} with A cells from ${state.ankName}` : state.fontName;
  const files = count === 1 ? '1 file' : `${count} files`;
  const took = `${ms.toFixed(0)} ms`;
  // The converter's own last line says why nothing was written.
  if (status === 0 && count === 0) return `${state.lastOut.trim()} (${run}, ${took})`;
  if (status === 0) return `Converted ${run}: ${files} in ${took}.`;
  const error = sentence(state.lastErr.trim().replace(/^Error: /, '') || 'the converter stopped');
  if (count === 0) return `${run} could not be converted: ${error} No file was written.`;
  return `${run} was converted only in part: ${error} The ${files} written before that are below.`;
}

// The status while no run is going: what the page waits for and what it
// keeps for then.
function showWaiting() {
  const ank = state.ank && state.ank.name;
  if (state.loading && state.pending) {
    const name = state.pending.name;
    setStatus(ank ? `Loading the converter… ${name} is kept and is converted once it has loaded; ${ank} is kept for the pair, for its A cells.`
      : `Loading the converter… ${name} is kept and is converted once it has loaded.`);
    return;
  }
  const pair = ank ? ` ${ank} is kept for the pair: every A file of the font you choose next takes its cells.` : '';
  if (state.loading) setStatus(`Loading the converter…${pair}`);
  else if (state.cells) setStatus(ank ? `Ready.${pair} Choose or drop that font.` : 'Ready: choose or drop a font.');
}

function addLine(stream, text) {
  const line = document.createElement('span');
  if (stream === 'err') line.className = 'err';
  line.textContent = text + '\n';
  $('log').append(line);
}

function resetOutput(name, ankName = '') {
  state.fontName = name;
  state.ankName = ankName;
  state.files = [];
  state.shown = -1;
  state.strike = null;
  state.lastOut = '';
  state.lastErr = '';
  $('log').textContent = '';
  delete $('log').dataset.status;
  delete $('status').dataset.done;
  $('files').textContent = '';
  $('zip').disabled = true;
  $('viewer').hidden = true;
  $('output').hidden = false;
}

async function openFile(file) {
  // A file chosen while the converter loads waits for it, in place of any
  // chosen before.
  if (state.loading) {
    state.pending = file;
    showWaiting();
    return;
  }
  // Without the converter nothing can be read; the status already says why.
  if (!state.cells) return;
  const bytes = new Uint8Array(await file.arrayBuffer());
  if (/\.bin$/i.test(file.name) && kelmuKind(state.cells, bytes.length)) {
    state.font = null;
    resetOutput(file.name);
    $('log').textContent = '(a kelmu file: nothing to convert)\n';
    setStatus(`Showing ${file.name}`);
    $('status').dataset.done = 'true';
    showFiles([{ name: file.name, widthMax: guessWidthMax(state.cells, bytes), bytes }]);
    return;
  }
  // A new font stops the one still converting.
  if (state.busy && state.worker) {
    state.worker.terminate();
    state.worker = startWorker();
    if (!state.worker) return;
  }
  state.font = file;
  const ank = state.ank;
  const outlines = outlineOptions($('sizes').value, $('hinting').value);
  if (outlines && outlines.fault) {
    // The font waits for sizes that are right, which then convert it; what
    // the last font gave is no longer on show.
    sizesGiven = '';
    state.busy = false;
    resetOutput(file.name, ank ? ank.name : '');
    $('output').hidden = true;
    $('progress').hidden = true;
    showSizesFault(outlines.fault);
    setStatus(`${file.name} is kept, not converted: ${outlines.fault}. Correct the sizes, or empty the field, to convert it.`);
    return;
  }
  sizesGiven = JSON.stringify(outlines);
  resetOutput(file.name, ank ? ank.name : '');
  state.busy = true;
  $('progress').hidden = false;
  $('progress').removeAttribute('value');
  setStatus(ank ? `Converting ${file.name} with A cells from ${ank.name}…` : `Converting ${file.name}…`);
  // The page keeps its own copy of the -a font for the runs after this one.
  const ankBytes = ank ? ank.bytes.slice().buffer : null;
  state.worker.postMessage({ bytes: bytes.buffer, ank: ank && { name: ank.name, bytes: ankBytes }, outlines },
    ank ? [bytes.buffer, ankBytes] : [bytes.buffer]);
}

// The sizes field checked as it is typed; the hinting choice applies only
// with sizes.
function showSizesFault(fault) {
  $('sizes-fault').textContent = fault || '';
  $('sizes-fault').hidden = !fault;
  $('sizes').setAttribute('aria-invalid', fault ? 'true' : 'false');
}
function checkSizes() {
  const outlines = outlineOptions($('sizes').value, $('hinting').value);
  $('hinting').disabled = !outlines || !!outlines.fault;
  showSizesFault(outlines && outlines.fault);
  return outlines;
}
// New sizes, once they are right, convert the font on show again, as the
// command line run with them would.
let sizesGiven = JSON.stringify(null);
function sizesChanged() {
  const outlines = checkSizes();
  if (outlines && outlines.fault) return;
  const given = JSON.stringify(outlines);
  if (given === sizesGiven) return;
  sizesGiven = given;
  if (state.font && !state.loading) openFile(state.font);
}

// The -a font, or null to clear it; the font last converted is converted
// again, so that what is shown is always the pair as it now stands.
function setAnk(ank) {
  state.ank = ank;
  $('ank-name').textContent = ank ? ank.name : 'the font itself';
  $('ank-clear-part').hidden = !ank;
  // The same file chosen again is read again.
  $('pick-ank').value = '';
  if (state.font) openFile(state.font);
  else if (!state.busy) showWaiting();
}

function download(name, blob) {
  const url = URL.createObjectURL(blob);
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

function showFiles(files) {
  state.files = files;
  const list = $('files');
  list.textContent = '';
  files.forEach((file, i) => {
    const li = document.createElement('li');
    const get = document.createElement('a');
    get.href = '#';
    get.className = 'download';
    get.textContent = file.name;
    get.title = `${file.bytes.length} bytes`;
    get.onclick = (event) => {
      event.preventDefault();
      download(file.name, new Blob([file.bytes], { type: 'application/octet-stream' }));
    };
    const size = document.createElement('span');
    size.className = 'size';
    size.textContent = `(${file.bytes.length} bytes)`;
    li.append(get, size);
    if (kelmuKind(state.cells, file.bytes.length)) {
      const view = document.createElement('button');
      view.type = 'button';
      view.className = 'view';
      view.textContent = 'show';
      view.onclick = () => showSheet(i);
      li.append(view);
    }
    list.append(li);
  });
  $('zip').disabled = files.length === 0;
  // A JIS font's A file is blank: the first sheet with ink is the one to see.
  const sheets = files.map((f, i) => i).filter((i) => kelmuKind(state.cells, files[i].bytes.length));
  const inked = sheets.find((i) => sheetHasInk(state.cells, files[i].bytes));
  if (sheets.length) showSheet(inked === undefined ? sheets[0] : inked);
}

function zoomLevels(kind) {
  // A J sheet at 5 would be some 40 million pixels.
  return kind === 'a' ? [1, 2, 3, 4, 6, 8] : [1, 2, 3, 4];
}

// The room the sheet has: the width of the page's column and 80% of the
// window's height (the frame's max-height), inside the frame's border.
function sheetRoom() {
  return { width: $('viewer').clientWidth - 2, height: Math.floor(window.innerHeight * 0.8) - 2 };
}

// Until the user chooses a zoom, a sheet is shown at 2x where that fits, at
// the largest level below that fits, or else shrunk to fit.
function firstZoom(kind) {
  const room = sheetRoom();
  const fitting = zoomLevels(kind).filter((level) => {
    const L = sheetLayout(state.cells, kind, level);
    return level <= 2 && L.width <= room.width && L.height <= room.height;
  });
  return fitting.length ? String(fitting[fitting.length - 1]) : 'fit';
}

// A cell of a code without a glyph, as the run told; a dropped file's from
// its bytes, which cannot tell it from a glyph drawn empty at widthMax.
function hasNoGlyph(file, cell) {
  return file.noGlyph ? file.noGlyph.has(cell) : isBlankCell(state.cells, file.bytes, cell, file.widthMax);
}

let sheet = null;

function showSheet(i) {
  const file = state.files[i];
  const C = state.cells;
  const kind = kelmuKind(C, file.bytes.length);
  state.shown = i;
  [...$('files').children].forEach((li, n) => li.classList.toggle('shown', n === i));
  const zoom = $('zoom');
  const wanted = zoom.value;
  zoom.textContent = '';
  for (const level of ['fit', ...zoomLevels(kind)]) {
    const option = document.createElement('option');
    option.value = String(level);
    option.textContent = level === 'fit' ? 'fit' : `${level}×`;
    zoom.append(option);
  }
  $('view-title').textContent = `${file.name}: ${kind === 'a' ? `A file, ${C.aCells} cells` : `J file, the ${C.jSide} × ${C.jSide} grid`}`;
  $('viewer').hidden = false;
  if (!state.zoomChosen) zoom.value = firstZoom(kind);
  else zoom.value = wanted === 'fit' || zoomLevels(kind).includes(Number(wanted)) ? wanted : '2';
  drawSheet();
}

function drawSheet() {
  if (state.shown < 0) return;
  const file = state.files[state.shown];
  const C = state.cells;
  const kind = kelmuKind(C, file.bytes.length);
  const fit = $('zoom').value === 'fit';
  const scale = fit ? 1 : Number($('zoom').value);
  const widthMax = file.widthMax;
  const drawn = renderSheet(C, file.bytes, kind, scale, $('mark-blank').checked ? (cell) => hasNoGlyph(file, cell) : null);
  const canvas = $('sheet');
  canvas.width = drawn.layout.width;
  canvas.height = drawn.layout.height;
  canvas.getContext('2d').putImageData(new ImageData(drawn.rgba, drawn.layout.width, drawn.layout.height), 0, 0);
  canvas.dataset.file = file.name;
  canvas.dataset.scale = fit ? 'fit' : String(scale);
  canvas.classList.toggle('fit', fit);
  sheet = { file, kind, layout: drawn.layout, widthMax, fit };
  sizeSheet();
}

// At "fit", the sheet drawn at 1x is shown shrunk to the room it has.
function sizeSheet() {
  const canvas = $('sheet');
  if (sheet.fit) {
    const room = sheetRoom();
    const f = Math.min(1, room.width / canvas.width, room.height / canvas.height);
    canvas.style.width = `${Math.floor(canvas.width * f)}px`;
    canvas.style.height = `${Math.floor(canvas.height * f)}px`;
  } else {
    canvas.style.width = '';
    canvas.style.height = '';
  }
  snapSheet();
}

// Text above may leave the sheet at a fraction of a pixel, where the browser
// would blur its 1-pixel grid: it is moved onto whole pixels.
function snapSheet() {
  const frame = $('sheet-frame');
  frame.style.marginTop = '0px';
  frame.style.marginLeft = '0px';
  const box = frame.getBoundingClientRect();
  const ratio = window.devicePixelRatio || 1;
  const up = (v) => (Math.ceil(v * ratio - 1e-6) / ratio) - v;
  frame.style.marginTop = `${up(box.top + window.scrollY)}px`;
  frame.style.marginLeft = `${up(box.left + window.scrollX)}px`;
}

function describeCell(event) {
  if (!sheet) return;
  const canvas = $('sheet');
  const box = canvas.getBoundingClientRect();
  const x = Math.floor((event.clientX - box.left) * canvas.width / box.width);
  const y = Math.floor((event.clientY - box.top) * canvas.height / box.height);
  const cell = cellAt(sheet.layout, x, y);
  if (cell < 0) { $('hover').textContent = ''; return; }
  const C = state.cells;
  const code = cellCode(C, sheet.kind, cell);
  const advance = sheet.file.bytes[cell * C.cellSize];
  const blank = hasNoGlyph(sheet.file, cell);
  $('hover').textContent = `${code.label} ${code.char ? `“${code.char}”` : ''} · ` +
    (blank ? `blank cell (widthMax ${advance})` : `advance ${advance}`);
}

$('pick').onchange = () => {
  const file = $('pick').files[0];
  // The same file chosen again is read again: it may have changed.
  $('pick').value = '';
  if (file) openFile(file);
};
$('pick-ank').onchange = async () => {
  const file = $('pick-ank').files[0];
  if (file) setAnk({ name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) });
};
$('ank-clear').onclick = () => setAnk(null);
$('zoom').onchange = () => { state.zoomChosen = true; drawSheet(); };
$('sizes').oninput = checkSizes;
$('sizes').onchange = sizesChanged;
$('hinting').onchange = sizesChanged;
$('mark-blank').onchange = drawSheet;
$('sheet').onmousemove = describeCell;
window.addEventListener('resize', () => { if (sheet) sizeSheet(); });
$('sheet').onmouseleave = () => { $('hover').textContent = ''; };
$('zip').onclick = () => {
  const entries = {};
  for (const f of state.files) entries[f.name] = [f.bytes, { level: 6 }];
  download(zipName(state.fontName), new Blob([fflate.zipSync(entries)], { type: 'application/zip' }));
};
const drop = $('drop');
for (const type of ['dragenter', 'dragover']) drop.addEventListener(type, (e) => { e.preventDefault(); drop.classList.add('over'); });
for (const type of ['dragleave', 'drop']) drop.addEventListener(type, () => drop.classList.remove('over'));
drop.addEventListener('drop', (e) => {
  e.preventDefault();
  if (e.dataTransfer.files[0]) openFile(e.dataTransfer.files[0]);
});
// A file dropped beside the zone is not opened by the browser in the page's place.
window.addEventListener('dragover', (e) => e.preventDefault());
window.addEventListener('drop', (e) => e.preventDefault());

if (fromDisk) {
  showServeHint();
  $('status').dataset.failed = 'true';
} else {
  state.worker = startWorker();
}
