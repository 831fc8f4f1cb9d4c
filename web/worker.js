// The conversion, off the page's thread: every line is posted as the
// converter prints it, so that a large font shows its progress.
'use strict';
importScripts('gen/ttf2kelmu.js', 'convert.js');

// The module lies in gen/, beside its .wasm, not beside this script.
const ready = kelmuStart(createKelmu, { locateFile: (file) => 'gen/' + file });

onmessage = async (event) => {
  const kelmu = await ready;
  const bytes = new Uint8Array(event.data.bytes);
  const started = performance.now();
  const run = kelmuConvert(kelmu, bytes,
    (stream, text) => postMessage({ type: 'line', stream, text }),
    (strikes) => postMessage({ type: 'strikes', strikes }));
  const ms = performance.now() - started;
  postMessage({ type: 'done', status: run.status, files: run.files, ms }, run.files.map((f) => f.bytes.buffer));
};
