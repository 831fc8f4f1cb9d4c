// Converts every test font with the WebAssembly converter under node, through
// the page's own convert.js, and with the Linux build; the lines, the status
// and every file must be the same.
//
//   node web/test/node_check.mjs LINUX_EXE SAMPLE_TTF [FONT...]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { makeFixtures } from './fixtures.mjs';
import { linuxRun, differences } from './linux_run.mjs';

const require = createRequire(import.meta.url);
const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const { kelmuStart, kelmuConvert } = require(path.join(web, 'convert.js'));
const createKelmu = require(path.join(web, 'gen', 'ttf2kelmu.js'));

const [exe, sample, ...extra] = process.argv.slice(2);
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kelmu-node-check-'));
const kelmu = await kelmuStart(createKelmu, { wasmBinary: fs.readFileSync(path.join(web, 'gen', 'ttf2kelmu.wasm')) });
let passed = 0;
let failed = 0;
for (const { name, file } of makeFixtures(dir, sample, extra)) {
  const linux = linuxRun(exe, file);
  let stdout = '';
  let stderr = '';
  const started = process.hrtime.bigint();
  const run = kelmuConvert(kelmu, fs.readFileSync(file), (stream, text) => {
    if (stream === 'out') stdout += text + '\n';
    else stderr += text + '\n';
  });
  const ms = Number(process.hrtime.bigint() - started) / 1e6;
  const wrong = differences(linux, { status: run.status, stdout, stderr, files: run.files });
  const summary = `${name}: status ${run.status}, ${run.files.length} files, ${ms.toFixed(0)} ms (Linux ${linux.ms.toFixed(0)} ms)`;
  if (wrong.length) {
    failed++;
    console.log(`FAIL ${summary}\n  ${wrong.join('\n  ')}`);
  } else {
    passed++;
    console.log(`ok   ${summary}`);
  }
}
fs.rmSync(dir, { recursive: true, force: true });
console.log(`web-node: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
