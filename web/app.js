// The page: a font goes to the worker, its lines and files come back; a
// kelmu file is shown as it is. A second font, where chosen, gives the A
// cells, as the tool's -a does.
'use strict';

const $ = (id) => document.getElementById(id);
// cells: the cell layout, which the worker reports once the converter is
// loaded; until then no font is taken. ank: the -a font ({ name, bytes }),
// or null; font: the font file last converted, which a new -a font converts
// again.
const state = {
  files: [], shown: -1, fontName: '', ankName: '', worker: null, cells: null, busy: false, strike: null, lastOut: '',
  ank: null, font: null,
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
  worker.onmessage = (event) => onWorkerMessage(event.data);
  worker.onerror = (event) => workerFailed(sentence(`The converter could not run: ${event.message || 'the worker failed'}`));
  return worker;
}

function onWorkerMessage(message) {
  if (message.type === 'ready') {
    state.cells = message.layout;
    if (!state.busy) setStatus('Ready: choose or drop a font.');
    $('status').dataset.ready = 'true';
  } else if (message.type === 'failed') {
    workerFailed(sentence(`The converter could not load: ${message.message}`));
  } else if (message.type === 'line') {
    addLine(message.stream, message.text);
    if (message.stream === 'out') state.lastOut = message.text;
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
    const ms = message.ms.toFixed(0);
    const run = state.ankName ? `${state.fontName} with A cells from ${state.ankName}` : state.fontName;
    if (message.status === 0 && message.files.length === 0) {
      // The converter's own last line says why nothing was written.
      setStatus(`${state.lastOut.trim()} (${run}, ${ms} ms)`);
    } else {
      const verdict = message.status === 0 ? 'Converted' : 'Failed (exit status 1)';
      setStatus(`${verdict}: ${run}, ${message.files.length} files in ${ms} ms`);
    }
    $('status').dataset.ms = message.ms.toFixed(1);
    $('status').dataset.done = 'true';
    showFiles(message.files.map((f) => ({ name: f.name, widthMax: f.widthMax, bytes: new Uint8Array(f.bytes.buffer || f.bytes) })));
  }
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
  $('log').textContent = '';
  delete $('log').dataset.status;
  delete $('status').dataset.done;
  $('files').textContent = '';
  $('zip').disabled = true;
  $('viewer').hidden = true;
  $('output').hidden = false;
}

async function openFile(file) {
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
  resetOutput(file.name, ank ? ank.name : '');
  state.busy = true;
  $('progress').hidden = false;
  $('progress').removeAttribute('value');
  setStatus(ank ? `Converting ${file.name} with A cells from ${ank.name}…` : `Converting ${file.name}…`);
  // The page keeps its own copy of the -a font for the runs after this one.
  const ankBytes = ank ? ank.bytes.slice().buffer : null;
  state.worker.postMessage({ bytes: bytes.buffer, ank: ank && { name: ank.name, bytes: ankBytes } },
    ank ? [bytes.buffer, ankBytes] : [bytes.buffer]);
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
    li.append(get, ` (${file.bytes.length} bytes)`);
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

let sheet = null;

function showSheet(i) {
  const file = state.files[i];
  const C = state.cells;
  const kind = kelmuKind(C, file.bytes.length);
  state.shown = i;
  [...$('files').children].forEach((li, n) => li.classList.toggle('shown', n === i));
  const zoom = $('zoom');
  const wanted = Number(zoom.value) || 2;
  zoom.textContent = '';
  for (const level of zoomLevels(kind)) {
    const option = document.createElement('option');
    option.value = String(level);
    option.textContent = `${level}×`;
    zoom.append(option);
  }
  zoom.value = String(zoomLevels(kind).includes(wanted) ? wanted : 2);
  $('view-title').textContent = `${file.name}: ${kind === 'a' ? `A file, ${C.aCells} cells` : `J file, the ${C.jSide} × ${C.jSide} grid`}`;
  $('viewer').hidden = false;
  drawSheet();
}

function drawSheet() {
  if (state.shown < 0) return;
  const file = state.files[state.shown];
  const C = state.cells;
  const kind = kelmuKind(C, file.bytes.length);
  const scale = Number($('zoom').value);
  const widthMax = file.widthMax;
  const drawn = renderSheet(C, file.bytes, kind, scale, $('mark-blank').checked, widthMax);
  const canvas = $('sheet');
  canvas.width = drawn.layout.width;
  canvas.height = drawn.layout.height;
  canvas.getContext('2d').putImageData(new ImageData(drawn.rgba, drawn.layout.width, drawn.layout.height), 0, 0);
  canvas.dataset.file = file.name;
  canvas.dataset.scale = String(scale);
  sheet = { file, kind, layout: drawn.layout, widthMax };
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
  const blank = isBlankCell(C, sheet.file.bytes, cell, sheet.widthMax);
  $('hover').textContent = `${code.label} ${code.char ? `“${code.char}”` : ''} · ` +
    (blank ? `blank cell (widthMax ${advance})` : `advance ${advance}`);
}

$('pick').onchange = () => { if ($('pick').files[0]) openFile($('pick').files[0]); };
$('pick-ank').onchange = async () => {
  const file = $('pick-ank').files[0];
  if (file) setAnk({ name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) });
};
$('ank-clear').onclick = () => setAnk(null);
$('zoom').onchange = drawSheet;
$('mark-blank').onchange = drawSheet;
$('sheet').onmousemove = describeCell;
window.addEventListener('resize', () => { if (sheet) snapSheet(); });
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
