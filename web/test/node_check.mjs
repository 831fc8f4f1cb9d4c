// Converts every test font with the WebAssembly converter under node, through
// the page's own convert.js, and with the Linux build; the lines, the status
// and every file must be the same, and what the converter tells the page
// (its layout, each file's widthMax, its events) must agree with them. Then
// pairs, as the page runs -a, against the Linux build's -a run; the cells
// it names as codes without a glyph; then outline fonts drawn at the sizes
// the page is given, against the Linux build's -s run; the sizes field's
// rules, against the command line's; then the zip's name, by a table.
//
//   node web/test/node_check.mjs LINUX_EXE SAMPLE_TTF [FONT | SIZES[/HINTING]:FONT...]
//
// A FONT is converted as it is; SIZES:FONT (12:ipag.ttf) draws its outlines
// at SIZES, as -s SIZES does, and 12/auto:ipag.ttf as -s 12 --hinting auto.
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { makeFixtures, makeAnkFixtures, sbitBlankCodes, spaceGlyphCells } from './fixtures.mjs';
import { linuxRun, differences } from './linux_run.mjs';
import { requireFont, systemFile, systemFileTable } from './system_files.mjs';

const require = createRequire(import.meta.url);
const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const { kelmuStart, kelmuLayout, kelmuConvert } = require(path.join(web, 'convert.js'));
const { zipName } = require(path.join(web, 'zip_name.js'));
const { outlineOptions, sizesFault } = require(path.join(web, 'sizes.js'));
const createKelmu = require(path.join(web, 'gen', 'ttf2kelmu.js'));

const [exe, sample, ...fontArgs] = process.argv.slice(2);
const outlineArg = /^(\d[\d,]*)(?:\/(font|auto|none))?:(.+)$/;
const extra = fontArgs.filter((a) => !outlineArg.test(a));
const outlineCases = fontArgs.filter((a) => outlineArg.test(a)).map((a) => {
  const [, sizes, hinting, file] = outlineArg.exec(a);
  return { sizes, hinting: hinting || 'font', file };
});
extra.forEach(requireFont);
outlineCases.forEach(({ file }) => requireFont(file));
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

// The cells a run names as codes without a glyph: each holds the blank cell
// (widthMax, then nothing), and where the fixture says which cells have a
// glyph (glyphs: { a, j }, by cell), they are exactly the others.
function noGlyphWrong(run, glyphs) {
  const wrong = [];
  for (const f of run.files) {
    const kind = f.name.endsWith('A.bin') ? 'a' : 'j';
    const count = kind === 'a' ? layout.aCells : layout.jSide * layout.jSide;
    for (const cell of f.noGlyph) {
      const at = cell * layout.cellSize;
      const bytes = f.bytes.subarray(at, at + layout.cellSize);
      if (bytes[0] !== f.widthMax || bytes.subarray(1).some((b) => b)) { wrong.push(`${f.name}: cell ${cell}, named without a glyph, is not blank`); break; }
    }
    if (!glyphs || f.bytes.length !== count * layout.cellSize) continue;
    const expected = [];
    for (let cell = 0; cell < count; cell++) if (!glyphs[kind].includes(cell)) expected.push(cell);
    if (JSON.stringify([...f.noGlyph]) !== JSON.stringify(expected)) {
      const named = new Set(f.noGlyph);
      const odd = [...Array(count).keys()].filter((c) => named.has(c) !== expected.includes(c)).slice(0, 5);
      wrong.push(`${f.name}: ${f.noGlyph.length} cells named without a glyph, not ${expected.length} (cells ${odd.join(', ')} differ)`);
    }
  }
  return wrong;
}
const fixtureGlyphs = {
  'webspace.bdf': spaceGlyphCells,
  // Its J file has no glyph at all.
  'sbit.bdf': { a: [...Array(159).keys()].filter((c) => !sbitBlankCodes.includes(c + 0x20)), j: [] },
};

// The page's run of a font, with ank ({ bytes, name }) as -a, and outline
// ({ sizes: '12', hinting: 'font' }) as -s and --hinting.
function webRun(file, ank, outline) {
  let stdout = '';
  let stderr = '';
  const events = [];
  const started = process.hrtime.bigint();
  const run = kelmuConvert(kelmu, fs.readFileSync(file), (stream, text) => {
    if (stream === 'out') stdout += text + '\n';
    else stderr += text + '\n';
  }, (event) => events.push(event), ank, ...(outline ? [outline] : []));
  const ms = Number(process.hrtime.bigint() - started) / 1e6;
  return { status: run.status, stdout, stderr, files: run.files, events, ms };
}

const fixtures = makeFixtures(dir, sample, extra);
for (const { name, file } of fixtures) {
  const linux = linuxRun(exe, file);
  const run = webRun(file);
  const wrong = differences(linux, run);
  wrong.push(...toldWrong(linux, run, run.events));
  wrong.push(...noGlyphWrong(run, fixtureGlyphs[name]));
  if (fixtureGlyphs[name] && run.files.length !== 2) wrong.push(`${run.files.length} files, not 2`);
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
  // No height in common: each strike passed over, and nothing written.
  { font: 'webcheck.bdf', ank: 'webank14.bdf', says: /^  Strike 12x12: the -a font has no strike of cell height 12, passed over\n  Nothing written: the -a font has no strike of these heights \(its strikes: 14\)\n$/m },
  // One height in common: that strike written, the others passed over.
  { font: 'sample.ttf', ank: 'webank.bdf', says: /^Writing KelmuSample12x12J\.bin\n  Strike 12x13: the -a font has no strike of cell height 13, passed over$/m },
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
    // Its codes without a glyph are the -a font's.
    const ownRun = webRun(ank.file).files.find((f) => f.name === ownName);
    const paired = run.files.find((f) => f.name === name);
    if (!ownRun || !paired || JSON.stringify([...paired.noGlyph]) !== JSON.stringify([...ownRun.noGlyph]))
      wrong.push(`${name}: the cells named without a glyph are not those of the -a font's own A file`);
  }
  wrong.push(...noGlyphWrong(run));
  check(`-a ${ank.name} ${font.name}: status ${run.status}, ${run.files.length} files, ${run.events.length} events, ${run.ms.toFixed(0)} ms (Linux ${linux.ms.toFixed(0)} ms)`, wrong);
}

// Outline fonts at the sizes named, once the Linux build draws outlines: the
// second line of its --version names the FreeType it draws with ("FreeType
// 2.12.1"). The page takes the sizes (and the hinting) as kelmuConvert's
// last argument. Where either cannot draw, skipped, which with CI=true is a
// failure. outlineWords: a case's words on the command line, --hinting only
// where not the default.
const outlineWords = (c) => ['-s', c.sizes, ...(c.hinting === 'font' ? [] : ['--hinting', c.hinting])];
if (outlineCases.length) {
  const engine = spawnSync(exe, ['--version'], { encoding: 'utf8' }).stdout.split('\n')[1] || '';
  let skip = null;
  if (!engine.startsWith('FreeType ') && engine !== 'built without FreeType') skip = 'this converter draws no outlines yet';
  else if (!engine.startsWith('FreeType ')) skip = `the Linux build is ${engine}`;
  else if (kelmuConvert.length < 6) skip = 'the page\'s kelmuConvert takes no sizes';
  if (skip) {
    console.log(`skip outline fonts (${outlineCases.map((c) => `${outlineWords(c).join(' ')} ${path.basename(c.file)}`).join(', ')}): ${skip}`);
    // An older converter has nothing to compare.
    if (process.env.CI === 'true' && skip !== 'this converter draws no outlines yet') failed++;
  } else {
    for (const c of outlineCases) {
      const linux = linuxRun(exe, c.file, undefined, outlineWords(c));
      const run = webRun(c.file, undefined, { sizes: c.sizes, hinting: c.hinting });
      const wrong = differences(linux, run);
      if (linux.status !== 0 || linux.files.size < 2) wrong.push(`the Linux build's ${outlineWords(c).join(' ')} run gave status ${linux.status} and ${linux.files.size} files`);
      wrong.push(...toldWrong(linux, run, run.events));
      wrong.push(...noGlyphWrong(run));
      // Drawn from outlines, 0x7F has no glyph, and the space is drawn.
      const a = run.files.find((f) => f.name.endsWith('A.bin'));
      if (a && (!a.noGlyph.includes(0x7f - 0x20) || a.noGlyph.includes(0))) wrong.push(`${a.name}: the cells named without a glyph are ${a.noGlyph.length}, 0x7F ${a.noGlyph.includes(0x5f) ? 'among them' : 'not among them'}, the space ${a.noGlyph.includes(0) ? 'among them' : 'not'}`);
      check(`${outlineWords(c).join(' ')} ${path.basename(c.file)} (${engine}): status ${run.status}, ${run.files.length} files, ${run.ms.toFixed(0)} ms (Linux ${linux.ms.toFixed(0)} ms)`, wrong);
    }
  }
}

// The sizes field, by the command line's rules. given: what the run is
// handed as -s (null: no -s). Each row is also given to the Linux build as
// -s VALUE without a font: a fault names it after the usage, right sizes
// leave the two usage lines of a missing font alone.
const sizeRows = [
  ['', null], ['  ', null], ['12', '12'], ['10,12,14', '10,12,14'], ['4', '4'], ['64', '64'], ['14,10', '14,10'],
  [' 12 ', '12'],
  ['12,', undefined], [',12', undefined], ['10,,12', undefined], [',', undefined], ['+12', undefined],
  ['-12', undefined], ['012', undefined], ['0', undefined], ['3', undefined], ['65', undefined], ['100', undefined],
  ['12,12', undefined], ['10,12,10', undefined], ['12, 14', undefined], ['1 2', undefined], ['12.0', undefined],
  ['0x10', undefined], ['a', undefined], ['١٢', undefined], ['99999999999999999999', undefined],
];
{
  const wrong = [];
  for (const [text, given] of sizeRows) {
    const got = outlineOptions(text, 'font');
    const shown = got === null ? null : got.fault ? undefined : got.sizes;
    if (shown !== given) wrong.push(`${JSON.stringify(text)} gives ${JSON.stringify(got)}`);
    if (got && got.fault && got.fault !== sizesFault) wrong.push(`${JSON.stringify(text)}: fault ${got.fault}`);
    if (got && !got.fault && got.hinting !== 'font') wrong.push(`${JSON.stringify(text)}: hinting ${got.hinting}`);
  }
  for (const hinting of ['font', 'auto', 'none']) {
    const got = outlineOptions('12', hinting);
    if (!got || got.hinting !== hinting) wrong.push(`hinting ${hinting} gives ${JSON.stringify(got)}`);
    // Hinting goes with sizes only.
    if (outlineOptions('', hinting) !== null) wrong.push(`hinting ${hinting} without sizes gives ${JSON.stringify(outlineOptions('', hinting))}`);
  }
  for (const hinting of ['', 'Font', 'light', 'auto ']) {
    const got = outlineOptions('12', hinting);
    if (!got || got.fault !== '--hinting takes font, auto or none') wrong.push(`hinting ${JSON.stringify(hinting)} gives ${JSON.stringify(got)}`);
  }
  check(`the sizes field: ${sizeRows.length} rows and the hinting words`, wrong);
}
{
  const help = spawnSync(exe, ['--help'], { encoding: 'utf8' }).stdout;
  if (!/^ {2}-s SIZES/m.test(help)) {
    console.log('skip the sizes field against the command line: this Linux build takes no -s');
    if (process.env.CI === 'true') failed++;
  } else {
    const wrong = [];
    const usage = spawnSync(exe, [], { encoding: 'utf8' }).stderr;
    for (const [text, given] of sizeRows) {
      if (given === null) continue;
      const run = spawnSync(exe, ['-s', text.trim()], { encoding: 'utf8' });
      const expected = given === undefined ? `${usage}  ${sizesFault}; ttf2kelmu --help lists the options\n` : usage;
      if (run.status !== 1 || run.stderr !== expected) wrong.push(`-s ${JSON.stringify(text.trim())}: status ${run.status}, ${JSON.stringify(run.stderr)}`);
    }
    check(`the sizes field's rows against the command line's -s`, wrong);
  }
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

// The table of system files as node reads it: the shell's rows, and a path
// without a row fails whether the file is there or not.
{
  const rows = systemFileTable();
  const shell = execFileSync('sh', ['-c', '. "$0" && printf "%s\\n" "$system_files"',
    path.join(web, '..', 'tools', 'test_deps.sh')], { encoding: 'utf8' })
    .split('\n').map((line) => line.trim().split(/\s+/)).filter((row) => row.length === 2);
  const wrong = [];
  if (JSON.stringify([...rows]) !== JSON.stringify(shell)) wrong.push(`node reads ${rows.size} rows, the shell ${shell.length}`);
  for (const file of ['/bin/sh', '/nonexistent/font.ttf']) {
    const found = systemFile(file, rows);
    const expected = `${file} is read by a test but has no row in the table of system files (tools/test_deps.sh): failing`;
    if (found.status !== 'unlisted' || found.message !== expected) wrong.push(`${file}: ${found.status}, ${found.message}`);
  }
  check(`the table of system files: ${rows.size} rows`, wrong);
}
fs.rmSync(dir, { recursive: true, force: true });
console.log(`web-node: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
