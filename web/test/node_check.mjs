// Converts every test font with the WebAssembly converter under node, through
// the page's own convert.js, and with the Linux build; the lines, the status
// and every file must be the same, and what the converter tells the page
// (its layout, each file's widthMax, its events) must agree with them. Then
// pairs, as the page runs -a, against the Linux build's -a run; then the
// zip's name, by a table.
//
//   node web/test/node_check.mjs LINUX_EXE SAMPLE_TTF [FONT...]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { makeFixtures, makeAnkFixtures } from './fixtures.mjs';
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
// spells it (or as widthMaxOf gives it), and the layout's file sizes those
// of the Linux build's files.
const namedWidthMax = (name) => { const m = /(\d\d)x[ \d]\d[AJ]\.bin$/.exec(name); return m ? Number(m[1]) : NaN; };
function toldWrong(linux, run, events, widthMaxOf = namedWidthMax) {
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
    if (f.widthMax !== widthMaxOf(f.name)) wrong.push(`${f.name}: widthMax ${f.widthMax}, not ${widthMaxOf(f.name)}`);
    const theirs = linux.files.get(f.name);
    if (run.status === 0 && theirs && fullSize(f.name) !== theirs.length)
      wrong.push(`${f.name}: the layout gives ${fullSize(f.name)} bytes, the file has ${theirs.length}`);
  }
  if (layout.headerBytes + layout.rows * layout.columns / 8 !== layout.cellSize)
    wrong.push(`a cell of ${layout.cellSize} bytes cannot hold a ${layout.headerBytes}-byte header and ${layout.rows} rows of ${layout.columns}`);
  return wrong;
}

// The page's run of a font, with ank ({ bytes, name }) as -a.
function webRun(file, ank) {
  let stdout = '';
  let stderr = '';
  const events = [];
  const started = process.hrtime.bigint();
  const run = kelmuConvert(kelmu, fs.readFileSync(file), (stream, text) => {
    if (stream === 'out') stdout += text + '\n';
    else stderr += text + '\n';
  }, (event) => events.push(event), ank);
  const ms = Number(process.hrtime.bigint() - started) / 1e6;
  return { status: run.status, stdout, stderr, files: run.files, events, ms };
}

const fixtures = makeFixtures(dir, sample, extra);
for (const { name, file } of fixtures) {
  const linux = linuxRun(exe, file);
  const run = webRun(file);
  const wrong = differences(linux, run);
  wrong.push(...toldWrong(linux, run, run.events));
  check(`${name}: status ${run.status}, ${run.files.length} files, ${run.events.length} events, ${run.ms.toFixed(0)} ms (Linux ${linux.ms.toFixed(0)} ms)`, wrong);
}

// Pairs: FONT with A cells from ANK, each against the Linux build's
// `-a ANK FONT`. says: a line of that run, so that each row reaches what it
// is there for.
const fonts = [...fixtures, ...makeAnkFixtures(dir)];
const fontNamed = (name) => fonts.find((f) => f.name === name);
const pairs = [
  { font: 'webcheck.bdf', ank: 'webank.bdf', says: /^  A cells from webank\.bdf: X11 BDF bitmap font, strike 06x12$/m },
  { font: 'webcheck.bdf', ank: 'webank ア.bdf.gz', says: /^  A cells from webank ア\.bdf\.gz: X11 BDF bitmap font, gzip-compressed, strike 06x12$/m },
  { font: 'webcheck.bdf', ank: 'sample.ttf', says: /^  A cells from sample\.ttf: .*, strike 12x12$/m },
  // Two strikes of 13 rows: both A files take the first's cells.
  { font: 'sample-bitmaps-last.ttf', ank: 'sample.ttf', says: /^  A cells from sample\.ttf: .*, strikes 12x12, 12x13, 16x15$/m },
  { font: 'webtall.bdf', ank: 'webank.bdf', says: /^  Nothing written: /m },
  { font: 'sample-cut-bitmaps.ttf', ank: 'sample.ttf', says: /^Writing KelmuSample16x15J\.bin\n  Error: /m },
  { font: 'webcheck-cut.bdf.gz', ank: 'webank.bdf', says: /^  Error: the gzip file is cut short\./m },
  { font: 'webcheck.bdf', ank: 'webank14.bdf', says: /^  Nothing written: the -a font has no strike of these heights \(its strikes: 14\)$/m },
  { font: 'sample.ttf', ank: 'webank.bdf', says: /^  Strike 12x13: the -a font has no strike of cell height 13, passed over$/m },
  { font: 'webcheck.bdf', ank: 'webank-cut.bdf', says: /^  Error: webank-cut\.bdf \(the -a font\): .*BDF line/m },
  { font: 'webcheck.bdf', ank: 'webank-corrupt.bdf.gz', says: /^  Error: webank-corrupt\.bdf\.gz \(the -a font\): the gzip data are damaged/m },
  { font: 'webcheck.bdf', ank: 'empty.ttf', says: /^  Error: empty\.ttf \(the -a font\): /m },
];
for (const pair of pairs) {
  const font = fontNamed(pair.font);
  const ank = fontNamed(pair.ank);
  const linux = linuxRun(exe, font.file, ank);
  const run = webRun(font.file, { bytes: fs.readFileSync(ank.file), name: ank.name });
  const wrong = differences(linux, run);
  if (!pair.says.test(linux.stdout + linux.stderr)) wrong.push(`the Linux build's run says no line like ${pair.says}`);
  // An A file's blank cells carry the widthMax of the -a font's strike of
  // its height, the first of that height in the -a font's own run; the A
  // files are that run's.
  const own = linuxRun(exe, ank.file);
  const ownA = new Map();
  for (const [, ww, h] of own.stdout.matchAll(/^Writing .*?(\d\d)x([ \d]\d)A\.bin$/gm))
    if (!ownA.has(Number(h))) ownA.set(Number(h), Number(ww));
  const heightOf = (name) => Number(/x([ \d]\d)[AJ]\.bin$/.exec(name)[1]);
  wrong.push(...toldWrong(linux, run, run.events,
    (name) => (name.endsWith('A.bin') ? ownA.get(heightOf(name)) : namedWidthMax(name))));
  for (const [name, bytes] of linux.files) {
    if (!name.endsWith('A.bin') || linux.status !== 0) continue;
    const ownName = [...own.files.keys()].find((n) => n.endsWith('A.bin') && heightOf(n) === heightOf(name)
      && namedWidthMax(n) === ownA.get(heightOf(name)));
    if (!ownName || !own.files.get(ownName).equals(bytes)) wrong.push(`${name} is not the -a font's own A file of its height`);
    else if (!bytes.some((b, i) => i % layout.cellSize >= layout.headerBytes && b)) wrong.push(`${name} has no ink`);
  }
  check(`-a ${ank.name} ${font.name}: status ${run.status}, ${run.files.length} files, ${run.events.length} events, ${run.ms.toFixed(0)} ms (Linux ${linux.ms.toFixed(0)} ms)`, wrong);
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
