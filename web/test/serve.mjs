// A static server of the page's folder on 127.0.0.1, as any static host
// would serve it: files only, nothing computed.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.json': 'application/json', '.txt': 'text/plain; charset=utf-8', '.svg': 'image/svg+xml',
};

// Serves on port, or on a free one when port is 0. delays: { '.wasm': ms },
// the files of an extension answered that much later, as over a slow line.
// server.answered lists every request as { path, status }, as a server's log.
export function serve(folder, port = 0, { delays = {} } = {}) {
  const root = path.resolve(folder);
  const answered = [];
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    res.on('finish', () => answered.push({ path: url.pathname, status: res.statusCode }));
    let file = path.normalize(path.join(root, decodeURIComponent(url.pathname)));
    if (file !== root && !file.startsWith(root + path.sep)) { res.writeHead(403).end(); return; }
    if (file.endsWith(path.sep) || file === root) file = path.join(file, 'index.html');
    fs.readFile(file, (error, data) => {
      if (error) { res.writeHead(404).end(); return; }
      setTimeout(() => res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' }).end(data),
        delays[path.extname(file)] || 0);
    });
  });
  server.answered = answered;
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

// Run alone: node web/test/serve.mjs [PORT], to look at the page by hand.
if (process.argv[1] && path.resolve(process.argv[1]) === new URL(import.meta.url).pathname) {
  const arg = process.argv[2];
  const port = arg === undefined ? 0 : Number(arg);
  if (!/^\d+$/.test(arg ?? '0') || port > 65535) {
    console.error(`serve.mjs: ${arg} is not a port (0 to 65535)`);
    process.exit(2);
  }
  const server = await serve(path.join(path.dirname(new URL(import.meta.url).pathname), '..'), port)
    .catch((error) => { console.error(`serve.mjs: cannot serve on port ${port}: ${error.code || error.message}`); process.exit(1); });
  console.log(`http://127.0.0.1:${server.address().port}/`);
}
