// The conversion, off the page's thread: every line and every event is
// posted as the converter meets it, so that a large font shows its progress.
// A message may carry a second font (ank), whose cells every A file takes,
// and the sizes and hinting to draw outlines at (outlines).
'use strict';
importScripts('gen/ttf2kelmu.js', 'convert.js');

// The module lies in gen/, beside its .wasm, not beside this script.
const ready = kelmuStart(createKelmu, { locateFile: (file) => 'gen/' + file });
ready.then((kelmu) => postMessage({ type: 'ready', layout: kelmuLayout(kelmu) }),
  (error) => postMessage({ type: 'failed', message: String(error && error.message || error) }));

onmessage = async (event) => {
  const kelmu = await ready;
  const bytes = new Uint8Array(event.data.bytes);
  const ank = event.data.ank && { name: event.data.ank.name, bytes: new Uint8Array(event.data.ank.bytes) };
  const started = performance.now();
  const run = kelmuConvert(kelmu, bytes,
    (stream, text) => postMessage({ type: 'line', stream, text }),
    (progress) => postMessage(progress), ank, event.data.outlines);
  const ms = performance.now() - started;
  postMessage({ type: 'done', status: run.status, files: run.files, ms }, run.files.map((f) => f.bytes.buffer));
};
