// Converts every test font with the WebAssembly converter under node, through
// the page's own convert.js, and with the Linux build; the lines, the status
// and every file must be the same, and what the converter tells the page
// (its layout, each file's widthMax, its events) must agree with them. Then
// the zip's name, by a table.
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
const { kelmuStart, kelmuLayout, kelmuConvert } = require(path.join(web, 'convert.js'));
const { zipName } = require(path.join(web, 'zip_name.js'));
const createKelmu = require(path.join(web, 'gen', 'ttf2kelmu.js'));

const [exe, sample, ...extra] = process.argv.slice(2);
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kelmu-node-check-'));
const kelmu = await kelmuStart(createKelmu, { wasmBinary: fs.readFileSync(path.join(web, 'gen', 'ttf2kelmu.wasm')) });
const layout = kelmuLayout(kelmu);
let passed = 0;
let failed = 0;
function check(summary, wrong) {
  if (wrong.length) {
    failed++;
    console.log(`FAIL ${summary}\n  ${wrong.join('\n  ')}`);
  } else {
    passed++;
    console.log(`ok   ${summary}`);
  }
}

// What the run told the page beside its lines, against its files and the
// Linux build's: a strike event before each strike's A and J file, every
// file complete in the order written, widthMax as the tool's file name
// spells it, and the layout's file sizes those of the Linux build's files.
function toldWrong(linux, run, events) {
  const wrong = [];
  const written = [...linux.stdout.matchAll(/^Writing (.*)$/gm)].map((w) => w[1]);
  let strikes = written.filter((n) => n.endsWith('A.bin')).length;
  // Damage may stop a run before strikes it counted on.
  const counted = events.find((e) => e.type === 'strike');
  if (run.status !== 0 && counted && counted.m >= strikes) strikes = counted.m;
  const expected = [];
  const fullSize = (n) => (n.endsWith('A.bin') ? layout.aCells : layout.jSide * layout.jSide) * layout.cellSize;
  written.forEach((n, i) => {
    if (i % 2 === 0) expected.push(`strike ${i / 2 + 1} of ${strikes}`);
    // A file cut short by damage is not complete.
    if (linux.files.get(n).length === fullSize(n)) expected.push(`file ${i} ${n}`);
  });
  const told = events.map((e) => (e.type === 'strike' ? `strike ${e.n} of ${e.m}` : `file ${e.index} ${e.name}`));
  if (JSON.stringify(told) !== JSON.stringify(expected))
    wrong.push(`events ${JSON.stringify(told)}, expected ${JSON.stringify(expected)}`);
  for (const f of run.files) {
    const named = /(\d\d)x[ \d]\d[AJ]\.bin$/.exec(f.name);
    if (!named || f.widthMax !== Number(named[1])) wrong.push(`${f.name}: widthMax ${f.widthMax}`);
    const theirs = linux.files.get(f.name);
    if (run.status === 0 && theirs && fullSize(f.name) !== theirs.length)
      wrong.push(`${f.name}: the layout gives ${fullSize(f.name)} bytes, the file has ${theirs.length}`);
  }
  if (layout.headerBytes + layout.rows * layout.columns / 8 !== layout.cellSize)
    wrong.push(`a cell of ${layout.cellSize} bytes cannot hold a ${layout.headerBytes}-byte header and ${layout.rows} rows of ${layout.columns}`);
  return wrong;
}

for (const { name, file } of makeFixtures(dir, sample, extra)) {
  const linux = linuxRun(exe, file);
  let stdout = '';
  let stderr = '';
  const events = [];
  const started = process.hrtime.bigint();
  const run = kelmuConvert(kelmu, fs.readFileSync(file), (stream, text) => {
    if (stream === 'out') stdout += text + '\n';
    else stderr += text + '\n';
  }, (event) => events.push(event));
  const ms = Number(process.hrtime.bigint() - started) / 1e6;
  const wrong = differences(linux, { status: run.status, stdout, stderr, files: run.files });
  wrong.push(...toldWrong(linux, run, events));
  check(`${name}: status ${run.status}, ${run.files.length} files, ${events.length} events, ${ms.toFixed(0)} ms (Linux ${linux.ms.toFixed(0)} ms)`, wrong);
}

// The zip is named after the font, a trailing .gz and one more extension off.
const zipNames = [
  ['maru14.pcf.gz', 'maru14-kelmu.zip'],
  ['Foo.Bar.ttf', 'Foo.Bar-kelmu.zip'],
  ['k12.bdf.GZ', 'k12-kelmu.zip'],
  ['uming.ttc', 'uming-kelmu.zip'],
  ['font.gz', 'font-kelmu.zip'],
  ['noextension', 'noextension-kelmu.zip'],
  ['a.b.c.pcf', 'a.b.c-kelmu.zip'],
  ['.ttf', 'kelmu-kelmu.zip'],
  ['gz.ttf.gz.gz', 'gz.ttf-kelmu.zip'],
];
check(`zip names: ${zipNames.length} fonts`, zipNames.filter(([font, zip]) => zipName(font) !== zip)
  .map(([font, zip]) => `${font} gives ${zipName(font)}, not ${zip}`));
fs.rmSync(dir, { recursive: true, force: true });
console.log(`web-node: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
