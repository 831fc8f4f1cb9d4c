// Drives the page in Debian's Chromium, headless, served on 127.0.0.1:
// converts the sample font, a collection and damaged fonts, and requires
// the lines it shows and the files it downloads to be the Linux build's,
// its progress to show each strike and file, its zip to be named after the
// font and the first sheet with ink to be shown; then checks the drawn
// sheet by its pixels against kelmu2png's image, the blank cells it marks
// by the widthMax the converter gave; a pair, its second font chosen,
// changed and cleared on the page, against the Linux build's -a run, and
// its A sheet drawn with the second font's ink; the status of each run in
// words; a long error line wrapped; the cells of codes without a glyph
// marked, and not glyphs without ink; the list of files in line at 400 px
// and the J sheet first fitting its box; fonts chosen while the converter
// is still loading (its .wasm answered late), and a half-width font chosen
// first; no request failed on the server; the page opened from disk and
// serve.mjs on the port it is given; FreeType's credit and licence; the
// sizes field's rules, and an outline font drawn at the sizes it gives.
//
//   node web/test/browser_test.mjs LINUX_BUILD_DIR SAMPLE_TTF COLLECTION [OUTLINE_FONT]
//
// OUTLINE_FONT, a font of outlines and bitmaps, is drawn at the sizes and
// hinting the page's field gives, and converted from its own strikes.
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { createRequire } from 'node:module';
import { chromium } from 'playwright-core';
import { unzipSync } from 'fflate';
import { makeFixtures, makeAnkFixtures, sbitBlankCodes, spaceGlyphCells } from './fixtures.mjs';
import { linuxRun, differences } from './linux_run.mjs';
import { requireFont } from './system_files.mjs';
import { decodePng } from './png.mjs';
import { serve } from './serve.mjs';

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const [linuxBuild, sample, collection, outlineFont] = process.argv.slice(2);
if (collection) requireFont(collection);
if (outlineFont) requireFont(outlineFont);
const exe = path.join(linuxBuild, 'ttf2kelmu');
const kelmu2png = path.join(linuxBuild, 'kelmu2png');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kelmu-browser-'));
const { zipName } = createRequire(import.meta.url)(path.join(web, 'zip_name.js'));

function chromiumPath() {
  if (process.env.KELMU_CHROMIUM) return process.env.KELMU_CHROMIUM;
  const found = spawnSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).stdout.trim();
  return found || '/usr/bin/chromium';
}

let passed = 0;
let failed = 0;
function check(name, wrong) {
  if (wrong.length) { failed++; console.log(`FAIL ${name}\n  ${wrong.join('\n  ')}`); } else { passed++; console.log(`ok   ${name}`); }
}

const server = await serve(web);
const origin = `http://127.0.0.1:${server.address().port}`;
const browser = await chromium.launch({
  executablePath: chromiumPath(),
  headless: true,
  args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--no-first-run', '--disable-sync'],
});
const context = await browser.newContext({ acceptDownloads: true, deviceScaleFactor: 1, viewport: { width: 1400, height: 1000 } });
const page = await context.newPage();
const strayRequests = [];
// The test's own servers: this one, and the one that answers late.
const origins = [origin];
const stray = (u) => !origins.some((o) => u.startsWith(o + '/')) && !/^(blob|data):/.test(u);
page.on('request', (r) => { if (stray(r.url())) strayRequests.push(r.url()); });
context.on('request', (r) => { if (stray(r.url())) strayRequests.push(r.url()); });
const pageErrors = [];
page.on('pageerror', (e) => pageErrors.push(String(e)));
page.on('console', (m) => { if (m.type() === 'error') pageErrors.push(`console: ${m.text()}`); });
await page.goto(origin + '/');
await page.waitForFunction(() => document.getElementById('status').dataset.ready === 'true');
// Every status the page shows, for the progress it reports.
await page.evaluate(() => {
  window.statusTexts = [];
  new MutationObserver(() => window.statusTexts.push(document.getElementById('status').textContent))
    .observe(document.getElementById('status'), { childList: true, characterData: true, subtree: true });
});

// What the page shows once the run that action starts is done.
async function shownAfter(action, on = page) {
  await on.evaluate(() => { delete document.getElementById('status').dataset.done; window.statusTexts = []; });
  await action();
  return shownWhenDone(on);
}
async function shownWhenDone(on, timeout = 120000) {
  await on.waitForFunction(() => document.getElementById('status').dataset.done === 'true', null, { timeout });
  return on.evaluate(() => ({
    log: document.getElementById('log').textContent,
    status: Number(document.getElementById('log').dataset.status),
    ms: Number(document.getElementById('status').dataset.ms),
    status_text: document.getElementById('status').textContent,
    statuses: window.statusTexts || [],
    sheet: document.getElementById('viewer').hidden ? null : document.getElementById('sheet').dataset.file,
  }));
}

const convert = (file) => shownAfter(() => page.setInputFiles('#pick', file));

// Each strike as it begins and each file as it is complete, in the order
// the tool writes them.
function progressWrong(linux, shown) {
  const written = [...linux.stdout.matchAll(/^Writing (.*)$/gm)].map((w) => w[1]);
  const strikes = written.filter((n) => n.endsWith('A.bin')).length;
  const expected = [];
  written.forEach((name, i) => {
    const strike = `Converting: strike ${Math.floor(i / 2) + 1} of ${strikes}`;
    if (i % 2 === 0) expected.push(strike);
    expected.push(`${strike}, wrote ${name}`);
  });
  const progress = shown.statuses.filter((t) => t.startsWith('Converting: strike'));
  if (JSON.stringify(progress) === JSON.stringify(expected)) return [];
  return [`the progress shown was ${JSON.stringify(progress)}, not ${JSON.stringify(expected)}`];
}

async function downloadOf(locator, on = page) {
  const [download] = await Promise.all([on.waitForEvent('download'), locator.click()]);
  const saved = path.join(work, `download-${Date.now()}-${download.suggestedFilename()}`);
  await download.saveAs(saved);
  return { name: download.suggestedFilename(), bytes: fs.readFileSync(saved) };
}

// The zip's files, in the order the tool wrote them.
async function zipFiles(on = page) {
  const zip = await downloadOf(on.locator('#zip'), on);
  return { name: zip.name, files: Object.entries(unzipSync(new Uint8Array(zip.bytes))).map(([name, bytes]) => ({ name, bytes })) };
}

// The status a finished run shows, in words, its time aside: run names the
// font, and the -a font where there is one.
const escaped = (t) => t.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
function statusWrong(linux, run, text) {
  const count = linux.files.size;
  const files = count === 1 ? '1 file' : `${count} files`;
  const error = linux.stderr.trim().replace(/^Error: /, '').replace(/\.*$/, '.');
  const last = linux.stdout.split('\n').filter(Boolean).pop() || '';
  let want;
  if (linux.status === 0 && count === 0) want = new RegExp(`^${escaped(last.trim())} \\(${escaped(run)}, \\d+ ms\\)$`);
  else if (linux.status === 0) want = new RegExp(`^Converted ${escaped(run)}: ${files} in \\d+ ms\\.$`);
  else if (count === 0) want = `${run} could not be converted: ${error} No file was written.`;
  else want = `${run} was converted only in part: ${error} The ${files} written before that are below.`;
  const right = typeof want === 'string' ? text === want : want.test(text);
  return right ? [] : [`the status says ${JSON.stringify(text)}, not ${JSON.stringify(String(want))}`];
}

const fixtures = makeFixtures(work, sample);
const fixture = (name) => fixtures.find((f) => f.name === name);
// sheet: the file shown first, the first with ink (a JIS font's A file is
// blank).
const cases = [
  { font: { name: 'sample.ttf', file: sample }, each: true, zip: 'sample-kelmu.zip', sheet: 'KelmuSample12x12A.bin' },
  { font: { name: path.basename(collection), file: collection } },
  { font: fixture('webcheck.bdf.gz'), zip: 'webcheck-kelmu.zip', sheet: 'Webcheck12x12J.bin' },
  { font: fixture('sbit.bdf'), sheet: 'sbit08x 9A.bin' },
  { font: fixture('webtall.bdf'), nothing: true },
  ...fixtures.filter((f) => /cut|corrupt|trailing/.test(f.name)).map((font) => ({ font })),
];
const nothingWritten = '  Nothing written: no strike of 15 rows or fewer';
const timings = [];
for (const c of cases) {
  const linux = linuxRun(exe, c.font.file);
  const shown = await convert(c.font.file);
  const wrong = [];
  if (shown.log !== linux.stdout + linux.stderr)
    wrong.push(`page shows ${JSON.stringify(shown.log)}, the command line prints ${JSON.stringify(linux.stdout + linux.stderr)}`);
  const zip = await (linux.files.size ? zipFiles() : Promise.resolve({ files: [] }));
  wrong.push(...differences(linux, { status: shown.status, stdout: linux.stdout, stderr: linux.stderr, files: zip.files }));
  if (linux.files.size && zip.name !== zipName(c.font.name)) wrong.push(`the zip is named ${zip.name}`);
  if (c.zip && zip.name !== c.zip) wrong.push(`the zip is named ${zip.name}, not ${c.zip}`);
  if (linux.status === 0) wrong.push(...progressWrong(linux, shown));
  // A run that writes nothing says so in the converter's words, and no
  // "0 files".
  const lastLine = linux.stdout.split('\n').filter(Boolean).pop();
  if (c.nothing && (linux.status !== 0 || linux.files.size || lastLine !== nothingWritten))
    wrong.push(`the Linux build's run ends ${JSON.stringify(lastLine)} with ${linux.files.size} files`);
  if (linux.status === 0 && !linux.files.size && !shown.status_text.startsWith(nothingWritten.trim() + ' ('))
    wrong.push(`a run that wrote nothing shows ${JSON.stringify(shown.status_text)}`);
  if (c.sheet && shown.sheet !== c.sheet) wrong.push(`the sheet shown first is ${shown.sheet}, not ${c.sheet}`);
  wrong.push(...statusWrong(linux, c.font.name, shown.status_text));
  if (c.each) {
    const links = page.locator('#files a.download');
    const each = [];
    for (let i = 0; i < await links.count(); i++) each.push(await downloadOf(links.nth(i)));
    wrong.push(...differences(linux, { status: linux.status, stdout: linux.stdout, stderr: linux.stderr, files: each }).map((d) => `one by one: ${d}`));
  }
  timings.push(`${c.font.name}: page ${shown.ms.toFixed(0)} ms, Linux build ${linux.ms.toFixed(0)} ms`);
  check(`${c.font.name}: ${linux.files.size} files, status ${linux.status}`, wrong);
}

// The sheet of the sample's 12x12 A file at scale 2, against kelmu2png's.
{
  const wrong = [];
  await convert(sample);
  const name = 'KelmuSample12x12A.bin';
  await page.locator('#files li', { hasText: name }).locator('button.view').click();
  await page.selectOption('#zoom', '2');
  await page.setChecked('#mark-blank', false);
  const shot = decodePng(await page.locator('#sheet').screenshot({ path: path.join(work, 'sheet.png') }));
  const binary = linuxRun(exe, sample).files.get(name);
  fs.writeFileSync(path.join(work, name), binary);
  execFileSync(kelmu2png, ['--scale', '2', '-o', path.join(work, 'kelmu2png.png'), path.join(work, name)]);
  const theirs = decodePng(fs.readFileSync(path.join(work, 'kelmu2png.png')));
  if (shot.width !== theirs.width || shot.height !== theirs.height)
    wrong.push(`the sheet is ${shot.width} x ${shot.height}, kelmu2png's ${theirs.width} x ${theirs.height}`);
  else if (!shot.rgb.equals(theirs.rgb)) wrong.push('the sheet\'s pixels differ from kelmu2png\'s');
  // The ink of "A" (0x41): the cell's set bits, each a 2 x 2 block of black.
  const cell = 0x41 - 0x20;
  const x0 = (cell % 16) * 33 + 1;
  const y0 = Math.floor(cell / 16) * 31 + 1;
  let bits = 0;
  for (let r = 0; r < 15; r++) {
    const word = binary[cell * 32 + 2 + 2 * r] | binary[cell * 32 + 3 + 2 * r] << 8;
    for (let x = 0; x < 16; x++) {
      const set = (word >> (15 - x)) & 1;
      bits += set;
      const i = ((y0 + r * 2) * shot.width + x0 + x * 2) * 3;
      const black = shot.rgb[i] === 0 && shot.rgb[i + 1] === 0 && shot.rgb[i + 2] === 0;
      if (set && !black) wrong.push(`"A" row ${r} column ${x} is not black`);
      if (!set && black) wrong.push(`"A" row ${r} column ${x} is black`);
    }
  }
  if (bits === 0) wrong.push('the cell of "A" has no ink in the file');
  // A code without a glyph (0x7F) is marked apart when asked; "A" is not.
  await page.setChecked('#mark-blank', true);
  const marked = decodePng(await page.locator('#sheet').screenshot());
  const pixel = (img, c, x, y) => {
    const i = (((Math.floor(c / 16) * 31 + 1) + y) * img.width + (c % 16) * 33 + 1 + x) * 3;
    return img.rgb.subarray(i, i + 3).toString('hex');
  };
  if (pixel(marked, 0x7f - 0x20, 0, 0) !== 'eeeeee') wrong.push(`blank cell 0x7F shows ${pixel(marked, 0x7f - 0x20, 0, 0)}`);
  if (pixel(marked, cell, 0, 0) !== pixel(shot, cell, 0, 0)) wrong.push('marking blank cells changed the cell of "A"');
  // The pointer over "A" names it.
  const box = await page.locator('#sheet').boundingBox();
  await page.mouse.move(box.x + x0 + 5, box.y + y0 + 5);
  const hover = await page.textContent('#hover');
  if (!hover.startsWith('0x41 “A”')) wrong.push(`the pointer over "A" shows ${JSON.stringify(hover)}`);
  check('the sheet of KelmuSample12x12A.bin against kelmu2png --scale 2, and the ink of "A"', wrong);
}

// A kelmu file dropped on the page is shown as it is.
{
  const wrong = [];
  const name = 'KelmuSample12x12J.bin';
  fs.writeFileSync(path.join(work, name), linuxRun(exe, sample).files.get(name));
  await convert(path.join(work, name));
  await page.selectOption('#zoom', '1');
  await page.setChecked('#mark-blank', false);
  // The whole sheet, not the part its scrolled frame shows.
  await page.evaluate(() => { const f = document.getElementById('sheet-frame'); f.style.maxHeight = 'none'; f.style.maxWidth = 'none'; });
  const shot = decodePng(await page.locator('#sheet').screenshot());
  execFileSync(kelmu2png, ['--scale', '1', '-o', path.join(work, 'j.png'), path.join(work, name)]);
  const theirs = decodePng(fs.readFileSync(path.join(work, 'j.png')));
  if (shot.width !== theirs.width || !shot.rgb.equals(theirs.rgb)) wrong.push('the J sheet differs from kelmu2png\'s');
  check('a dropped J file, drawn as kelmu2png --scale 1 draws it', wrong);
}

// sbit08x 9A.bin, whose name says nothing of its widthMax to a pattern of
// digits, and whose empty glyphs (5 wide) outnumber its blank cells (8, its
// widthMax): the cells marked blank are exactly the codes without a glyph.
{
  const wrong = [];
  const font = fixture('sbit.bdf');
  await convert(font.file);
  const name = 'sbit08x 9A.bin';
  await page.locator('#files li', { hasText: name }).locator('button.view').click();
  await page.selectOption('#zoom', '2');
  await page.setChecked('#mark-blank', true);
  const marked = decodePng(await page.locator('#sheet').screenshot());
  const pixel = (img, c, x, y) => {
    const i = (((Math.floor(c / 16) * 31 + 1) + y) * img.width + (c % 16) * 33 + 1 + x) * 3;
    return img.rgb.subarray(i, i + 3).toString('hex');
  };
  const binary = linuxRun(exe, font.file).files.get(name);
  const blankCells = sbitBlankCodes.map((code) => code - 0x20);
  const miscoloured = [];
  for (let cell = 0; cell < 159; cell++) {
    const want = blankCells.includes(cell) ? 'eeeeee' : binary[cell * 32] > 0 ? 'ddeeff' : 'ffffff';
    // Column 0 of row 0, inside every cell's advance and above the ink of "A".
    if (pixel(marked, cell, 0, 0) !== want) miscoloured.push(`cell ${cell} shows ${pixel(marked, cell, 0, 0)}, not ${want}`);
  }
  if (miscoloured.length) wrong.push(`${miscoloured.length} cells miscoloured, ${miscoloured.slice(0, 4).join('; ')}`);
  const box = await page.locator('#sheet').boundingBox();
  const at = (cell) => [box.x + (cell % 16) * 33 + 5, box.y + Math.floor(cell / 16) * 31 + 5];
  await page.mouse.move(...at(0x42 - 0x20));
  const blankHover = await page.textContent('#hover');
  if (!blankHover.endsWith('blank cell (widthMax 8)')) wrong.push(`the pointer over "B" shows ${JSON.stringify(blankHover)}`);
  await page.mouse.move(...at(0));
  const spaceHover = await page.textContent('#hover');
  if (!spaceHover.endsWith('advance 5')) wrong.push(`the pointer over 0x20 shows ${JSON.stringify(spaceHover)}`);
  // Unmarked, it is kelmu2png's image.
  await page.setChecked('#mark-blank', false);
  const plain = decodePng(await page.locator('#sheet').screenshot());
  fs.writeFileSync(path.join(work, name), binary);
  execFileSync(kelmu2png, ['--scale', '2', '-o', path.join(work, 'sbit.png'), path.join(work, name)]);
  const theirs = decodePng(fs.readFileSync(path.join(work, 'sbit.png')));
  if (plain.width !== theirs.width || !plain.rgb.equals(theirs.rgb)) wrong.push('the unmarked sheet differs from kelmu2png\'s');
  check(`${name}: blank cells marked from the widthMax the converter gave (8), not its empty glyphs' 5`, wrong);
}

// A pair on the page: each step chooses the font, chooses the A font (which
// converts the font on show again) or clears it, and what the page then
// shows is the Linux build's run of that pair, -a NAME FONT, or of the font
// alone once cleared.
const anks = makeAnkFixtures(work);
const ankNamed = (name) => anks.find((f) => f.name === name);
{
  const webcheck = fixture('webcheck.bdf');
  const sampleFont = { name: 'sample.ttf', file: sample };
  const steps = [
    { font: webcheck, ank: null, act: () => page.setInputFiles('#pick', webcheck.file) },
    { font: webcheck, ank: 'webank.bdf', each: true },
    { font: webcheck, ank: 'webank14.bdf' },
    { font: webcheck, ank: 'webank-corrupt.bdf.gz' },
    { font: webcheck, ank: 'webank ア.bdf.gz' },
    // A font chosen while the A font is set: FONT's strikes of 13 and 15
    // rows, which the A font lacks, are passed over.
    { font: sampleFont, ank: 'webank ア.bdf.gz', act: () => page.setInputFiles('#pick', sample) },
    { font: sampleFont, ank: null, act: () => page.click('#ank-clear') },
  ];
  for (const step of steps) {
    const ank = step.ank && ankNamed(step.ank);
    const linux = linuxRun(exe, step.font.file, ank);
    const shown = await shownAfter(step.act || (() => page.setInputFiles('#pick-ank', ank.file)));
    const wrong = [];
    if (shown.log !== linux.stdout + linux.stderr)
      wrong.push(`page shows ${JSON.stringify(shown.log)}, the command line prints ${JSON.stringify(linux.stdout + linux.stderr)}`);
    if (shown.status !== linux.status) wrong.push(`status ${shown.status}, Linux ${linux.status}`);
    const zip = await (linux.files.size ? zipFiles() : Promise.resolve({ files: [] }));
    wrong.push(...differences(linux, { status: linux.status, stdout: linux.stdout, stderr: linux.stderr, files: zip.files }));
    if (linux.files.size && zip.name !== zipName(step.font.name)) wrong.push(`the zip is named ${zip.name}`);
    if (linux.status === 0) wrong.push(...progressWrong(linux, shown));
    const run = ank ? `${step.font.name} with A cells from ${ank.name}` : step.font.name;
    wrong.push(...statusWrong(linux, run, shown.status_text));
    const picked = await page.evaluate(() => ({
      name: document.getElementById('ank-name').textContent,
      clear: !document.getElementById('ank-clear-part').hidden,
    }));
    if (picked.name !== (ank ? ank.name : 'the font itself') || picked.clear !== !!ank)
      wrong.push(`the A font shows as ${JSON.stringify(picked.name)}, ${picked.clear ? 'with' : 'without'} its clear button`);
    if (step.each) {
      const links = page.locator('#files a.download');
      const each = [];
      for (let i = 0; i < await links.count(); i++) each.push(await downloadOf(links.nth(i)));
      wrong.push(...differences(linux, { status: linux.status, stdout: linux.stdout, stderr: linux.stderr, files: each }).map((d) => `one by one: ${d}`));
    }
    timings.push(`-a ${ank ? ank.name : '(none)'} ${step.font.name}: page ${shown.ms.toFixed(0)} ms, Linux build ${linux.ms.toFixed(0)} ms`);
    check(`${ank ? `-a ${ank.name} ` : ''}${step.font.name} on the page: ${linux.files.size} files, status ${linux.status}`, wrong);
  }
}

// The pair's A sheet: shown first, as the file with ink; drawn as kelmu2png
// draws the Linux build's file; the ink of "A" that of the A font's own A
// file; its blank cells, "B" among them, marked by the A font's widthMax
// (6), not the one the file's name spells (12).
{
  const wrong = [];
  const font = fixture('webcheck.bdf');
  const ank = ankNamed('webank.bdf');
  await shownAfter(() => page.setInputFiles('#pick-ank', ank.file));
  const shown = await convert(font.file);
  const name = 'Webcheck12x12A.bin';
  if (shown.sheet !== name) wrong.push(`the sheet shown first is ${shown.sheet}, not ${name}`);
  await page.selectOption('#zoom', '2');
  await page.setChecked('#mark-blank', false);
  const plain = decodePng(await page.locator('#sheet').screenshot());
  const binary = linuxRun(exe, font.file, ank).files.get(name);
  fs.writeFileSync(path.join(work, name), binary);
  execFileSync(kelmu2png, ['--scale', '2', '-o', path.join(work, 'pair.png'), path.join(work, name)]);
  const theirs = decodePng(fs.readFileSync(path.join(work, 'pair.png')));
  if (plain.width !== theirs.width || !plain.rgb.equals(theirs.rgb)) wrong.push('the sheet differs from kelmu2png\'s');
  const own = linuxRun(exe, ank.file).files.get('Webank06x12A.bin');
  const cellA = 0x41 - 0x20;
  const x0 = (cellA % 16) * 33 + 1;
  const y0 = Math.floor(cellA / 16) * 31 + 1;
  let bits = 0;
  for (let r = 0; r < 15; r++) {
    const word = own[cellA * 32 + 2 + 2 * r] | own[cellA * 32 + 3 + 2 * r] << 8;
    for (let x = 0; x < 16; x++) {
      const set = (word >> (15 - x)) & 1;
      bits += set;
      const i = ((y0 + r * 2) * plain.width + x0 + x * 2) * 3;
      const black = plain.rgb[i] === 0 && plain.rgb[i + 1] === 0 && plain.rgb[i + 2] === 0;
      if (set !== (black ? 1 : 0)) wrong.push(`"A" row ${r} column ${x} is ${black ? '' : 'not '}black, the A font's ink ${set ? 'is' : 'is not'} there`);
    }
  }
  if (bits === 0) wrong.push('the A font\'s own "A" has no ink');
  await page.setChecked('#mark-blank', true);
  const marked = decodePng(await page.locator('#sheet').screenshot());
  const pixel = (img, c) => {
    const i = ((Math.floor(c / 16) * 31 + 1) * img.width + (c % 16) * 33 + 1) * 3;
    return img.rgb.subarray(i, i + 3).toString('hex');
  };
  if (pixel(marked, 0x42 - 0x20) !== 'eeeeee') wrong.push(`blank cell "B" shows ${pixel(marked, 0x42 - 0x20)}`);
  if (pixel(marked, cellA) !== pixel(plain, cellA)) wrong.push('marking blank cells changed the cell of "A"');
  const box = await page.locator('#sheet').boundingBox();
  await page.mouse.move(box.x + ((0x42 - 0x20) % 16) * 33 + 5, box.y + Math.floor((0x42 - 0x20) / 16) * 31 + 5);
  const hover = await page.textContent('#hover');
  if (!hover.endsWith('blank cell (widthMax 6)')) wrong.push(`the pointer over "B" shows ${JSON.stringify(hover)}`);
  await shownAfter(() => page.click('#ank-clear'));
  check(`${name} of -a ${ank.name}: drawn as kelmu2png draws it, the ink of "A" the A font's, blank cells by its widthMax`, wrong);
}

// The page credits FreeType: its link serves the licence of the FreeType the
// converter was built with. A page built without FreeType has none to link:
// skipped, and with CI=true failed.
{
  const licence = path.join(web, 'gen', 'FreeType-FTL.txt');
  if (!fs.existsSync(licence)) {
    console.log('skip FreeType\'s licence on the page: the page was built without FreeType');
    if (process.env.CI === 'true') failed++;
  } else {
    const wrong = [];
    const link = await page.evaluate(() => {
      const a = document.getElementById('freetype-licence');
      return a && { href: a.href, text: a.closest('p').textContent.replace(/\s+/g, ' ').trim() };
    });
    if (!link) wrong.push('the page has no link to FreeType\'s licence');
    else {
      if (!link.text.includes('FreeType') || !link.text.includes('The FreeType Project')) wrong.push(`its line says ${JSON.stringify(link.text)}`);
      const served = await page.evaluate(async (href) => {
        const r = await fetch(href);
        return r.ok ? r.text() : `HTTP ${r.status}`;
      }, link.href);
      if (served !== fs.readFileSync(licence, 'utf8')) wrong.push(`${link.href} serves ${JSON.stringify(served.slice(0, 60))}, not gen/FreeType-FTL.txt`);
      else if (!served.includes('The FreeType Project LICENSE')) wrong.push('gen/FreeType-FTL.txt is not FreeType\'s licence');
    }
    check('FreeType credited on the page, its licence linked and served', wrong);
  }
}

// A long error line wraps inside the box that shows the lines, at the width
// of the page and at 400 px: here the -a font's name, of 180 letters without
// a space, in its error line.
{
  const wrong = [];
  const long = { name: `webank-corrupt-${'long'.repeat(40)}.bdf.gz`, file: '' };
  long.file = path.join(work, long.name);
  fs.copyFileSync(ankNamed('webank-corrupt.bdf.gz').file, long.file);
  const font = fixture('webcheck.bdf');
  await convert(font.file);
  const linux = linuxRun(exe, font.file, long);
  for (const width of [1400, 400]) {
    await page.setViewportSize({ width, height: 1000 });
    const shown = await shownAfter(() => page.setInputFiles('#pick-ank', long.file));
    if (shown.log !== linux.stdout + linux.stderr) wrong.push(`at ${width} px the page shows ${JSON.stringify(shown.log)}`);
    const box = await page.evaluate(() => {
      const log = document.getElementById('log');
      const err = log.querySelector('.err');
      const right = log.getBoundingClientRect().right;
      return {
        lines: err ? err.getClientRects().length : 0,
        past: err ? [...err.getClientRects()].filter((r) => r.right > right + 0.5).length : 0,
        overflow: log.scrollWidth - log.clientWidth,
        page: document.documentElement.scrollWidth - window.innerWidth,
      };
    });
    if (box.lines < 2) wrong.push(`at ${width} px the error line takes ${box.lines} line boxes`);
    if (box.past || box.overflow > 0) wrong.push(`at ${width} px the error line runs ${box.overflow} px past its box`);
    if (box.page > 0) wrong.push(`at ${width} px the page is ${box.page} px wider than the window`);
    wrong.push(...statusWrong(linux, `${font.name} with A cells from ${long.name}`, shown.status_text));
    await shownAfter(() => page.click('#ank-clear'));
  }
  await page.setViewportSize({ width: 1400, height: 1000 });
  check('a long error line wraps inside its box, at 1400 and at 400 px', wrong);
}

// Codes without a glyph are marked, and glyphs drawn without ink at the
// widthMax are not, though their cells hold the same bytes: the space
// (A cell 0) and U+3000 (J 0x2121) of webspace.bdf.
{
  const wrong = [];
  const font = fixture('webspace.bdf');
  await convert(font.file);
  const files = linuxRun(exe, font.file).files;
  const a = files.get('Webspace08x12A.bin');
  const j = files.get('Webspace08x12J.bin');
  const blankBytes = (bytes, cell) => bytes[cell * 32] === 8 && bytes.subarray(cell * 32 + 1, cell * 32 + 32).every((b) => !b);
  if (!a || !j || !blankBytes(a, 0) || !blankBytes(a, 1) || !blankBytes(j, 0) || !blankBytes(j, 1))
    wrong.push('the Linux build\'s cells of the space, U+3000 and the codes beside them are not all widthMax and nothing drawn');
  const colour = (img, pitchX, pitchY, columns, c) => {
    const i = (((Math.floor(c / columns) * pitchY + 1)) * img.width + (c % columns) * pitchX + 1) * 3;
    return img.rgb.subarray(i, i + 3).toString('hex');
  };
  const want = (glyphs, c) => (glyphs.includes(c) ? 'ddeeff' : 'eeeeee');
  await page.locator('#files li', { hasText: 'Webspace08x12A.bin' }).locator('button.view').click();
  await page.selectOption('#zoom', '2');
  await page.setChecked('#mark-blank', true);
  const sheetA = decodePng(await page.locator('#sheet').screenshot());
  const odd = [];
  for (let c = 0; c < 159; c++) if (colour(sheetA, 33, 31, 16, c) !== want(spaceGlyphCells.a, c)) odd.push(`A cell ${c} ${colour(sheetA, 33, 31, 16, c)}`);
  const box = await page.locator('#sheet').boundingBox();
  await page.mouse.move(box.x + 5, box.y + 5);
  const spaceHover = await page.textContent('#hover');
  if (!spaceHover.endsWith('advance 8')) wrong.push(`the pointer over 0x20 shows ${JSON.stringify(spaceHover)}`);
  await page.mouse.move(box.x + 33 + 5, box.y + 5);
  const noGlyphHover = await page.textContent('#hover');
  if (!noGlyphHover.endsWith('blank cell (widthMax 8)')) wrong.push(`the pointer over 0x21 shows ${JSON.stringify(noGlyphHover)}`);
  await page.locator('#files li', { hasText: 'Webspace08x12J.bin' }).locator('button.view').click();
  await page.selectOption('#zoom', '1');
  await page.evaluate(() => { const f = document.getElementById('sheet-frame'); f.style.maxHeight = 'none'; f.style.maxWidth = 'none'; });
  const sheetJ = decodePng(await page.locator('#sheet').screenshot());
  await page.evaluate(() => { const f = document.getElementById('sheet-frame'); f.style.maxHeight = ''; f.style.maxWidth = ''; });
  for (let c = 0; c < 94 * 94; c++) if (colour(sheetJ, 17, 16, 94, c) !== want(spaceGlyphCells.j, c)) odd.push(`J cell ${c} ${colour(sheetJ, 17, 16, 94, c)}`);
  if (odd.length) wrong.push(`${odd.length} cells marked wrong: ${odd.slice(0, 6).join(', ')}`);
  check('webspace.bdf: the codes without a glyph marked, not its space and U+3000 without ink', wrong);
}

// A page of its own, at 400 px: each file of a run on one line, its size
// and button beside its name and in line with the others', nothing wider
// than the window, and the sheet shown first within its box.
async function freshPage(width, at = origin) {
  const p = await context.newPage();
  await p.setViewportSize({ width, height: 900 });
  p.on('pageerror', (e) => pageErrors.push(String(e)));
  p.on('console', (m) => { if (m.type() === 'error') pageErrors.push(`console: ${m.text()}`); });
  await p.goto(at + '/');
  return p;
}
const ready = (p) => p.waitForFunction(() => document.getElementById('status').dataset.ready === 'true');
// The sheet's frame: where it lies, and whether it scrolls.
const frameOf = (p) => p.evaluate(() => {
  const f = document.getElementById('sheet-frame');
  const r = f.getBoundingClientRect();
  const c = document.getElementById('sheet');
  return {
    right: r.right, scrolls: f.scrollWidth > f.clientWidth || f.scrollHeight > f.clientHeight, zoom: document.getElementById('zoom').value,
    shown: c.getBoundingClientRect().width, drawn: c.width, page: document.documentElement.scrollWidth - window.innerWidth,
  };
});
{
  const wrong = [];
  const narrow = await freshPage(400);
  await ready(narrow);
  for (const font of [{ name: 'sample.ttf', file: sample }, { name: path.basename(collection), file: collection }]) {
    const shown = await shownAfter(() => narrow.setInputFiles('#pick', font.file), narrow);
    const rows = await narrow.evaluate(() => [...document.querySelectorAll('#files li')].map((li) => {
      const name = li.querySelector('a.download').getClientRects()[0];
      const size = li.querySelector('.size').getBoundingClientRect();
      const button = li.querySelector('button.view').getBoundingClientRect();
      return { text: li.textContent, nameTop: name.top, nameLines: li.querySelector('a.download').getClientRects().length,
        sizeTop: size.top, sizeRight: size.right, buttonTop: button.top, buttonBottom: button.bottom, right: li.getBoundingClientRect().right };
    }));
    const linux = linuxRun(exe, font.file);
    if (rows.length !== linux.files.size) wrong.push(`${font.name}: ${rows.length} files listed, not ${linux.files.size}`);
    for (const r of rows) {
      const middle = r.nameTop + 8;
      if (Math.abs(r.sizeTop - r.nameTop) > 2 || middle < r.buttonTop || middle > r.buttonBottom)
        wrong.push(`${font.name}: ${JSON.stringify(r.text)}: name at ${r.nameTop}, size at ${r.sizeTop}, button ${r.buttonTop}-${r.buttonBottom}`);
      if (font.file === sample && r.nameLines !== 1) wrong.push(`${JSON.stringify(r.text)} takes ${r.nameLines} lines`);
      if (r.right > 400) wrong.push(`${JSON.stringify(r.text)} ends at ${r.right} px`);
    }
    if (new Set(rows.map((r) => Math.round(r.sizeRight))).size > 1) wrong.push(`${font.name}: the sizes end at ${[...new Set(rows.map((r) => r.sizeRight))].join(', ')} px`);
    const frame = await frameOf(narrow);
    if (frame.scrolls || frame.right > 400 || frame.page > 0) wrong.push(`${font.name}: the sheet ${shown.sheet} at ${frame.zoom} does not fit: ${JSON.stringify(frame)}`);
  }
  await narrow.close();
  check('at 400 px: each file in line, the sizes aligned, the first sheet in its box', wrong);
}

// The J sheet shown first fits its box, on a page whose zoom nobody chose;
// the cell under the pointer is still the one named.
{
  const wrong = [];
  const wide = await freshPage(1400);
  await ready(wide);
  const shown = await shownAfter(() => wide.setInputFiles('#pick', fixture('webcheck.bdf.gz').file), wide);
  const frame = await frameOf(wide);
  if (shown.sheet !== 'Webcheck12x12J.bin') wrong.push(`the sheet shown first is ${shown.sheet}`);
  if (frame.scrolls || frame.right > 1400 || frame.page > 0) wrong.push(`the J sheet does not fit its box: ${JSON.stringify(frame)}`);
  if (frame.zoom !== 'fit' || !(frame.shown < frame.drawn)) wrong.push(`the J sheet is shown at ${frame.zoom}, ${frame.shown} of ${frame.drawn} px wide`);
  const box = await wide.locator('#sheet').boundingBox();
  // JIS 0x3021 is row 16, column 1: cell 15 * 94.
  const f = box.width / frame.drawn;
  await wide.mouse.move(box.x + (1 + 8) * f, box.y + (15 * 16 + 1 + 6) * f);
  const hover = await wide.textContent('#hover');
  if (!hover.startsWith('JIS 0x3021 (row 16, column 1)')) wrong.push(`the pointer over JIS 0x3021 shows ${JSON.stringify(hover)}`);
  // The A sheet then shown is at 2x, which fits; a zoom chosen stays.
  await wide.locator('#files li', { hasText: 'Webcheck12x12A.bin' }).locator('button.view').click();
  if (await wide.inputValue('#zoom') !== '2') wrong.push(`the A sheet is then shown at ${await wide.inputValue('#zoom')}`);
  await wide.selectOption('#zoom', '1');
  await wide.locator('#files li', { hasText: 'Webcheck12x12J.bin' }).locator('button.view').click();
  if (await wide.inputValue('#zoom') !== '1') wrong.push(`a zoom chosen gives way to ${await wide.inputValue('#zoom')}`);
  await wide.close();
  check('the J sheet shown first fits its box, the pointer names its cells', wrong);
}

// A half-width font chosen first, on a page ready: the status says it is
// kept for the pair and names it, and the font chosen next is paired.
{
  const wrong = [];
  const p = await freshPage(1400);
  await ready(p);
  const ank = ankNamed('webank ア.bdf.gz');
  await p.setInputFiles('#pick-ank', ank.file);
  await p.waitForFunction(() => document.getElementById('ank-name').textContent !== 'the font itself');
  const status = await p.textContent('#status');
  if (!status.includes(`${ank.name} is kept for the pair`)) wrong.push(`the status says ${JSON.stringify(status)}`);
  const font = fixture('webcheck.bdf');
  const shown = await shownAfter(() => p.setInputFiles('#pick', font.file), p);
  const linux = linuxRun(exe, font.file, ank);
  if (shown.log !== linux.stdout + linux.stderr) wrong.push(`then the page shows ${JSON.stringify(shown.log)}`);
  wrong.push(...differences(linux, { ...linux, files: (await zipFiles(p)).files }));
  await p.close();
  check(`a half-width font chosen first: "${status}"`, wrong);
}

// The sizes field: a fault in the command line's words as it is typed, the
// hinting choice open only with sizes; a font chosen while the sizes are
// wrong is kept, and converted as it stands once they are emptied.
{
  const wrong = [];
  const p = await freshPage(1400);
  await ready(p);
  const fault = '-s takes sizes from 4 to 64, comma-separated, each once';
  const field = () => p.evaluate(() => ({
    fault: document.getElementById('sizes-fault').hidden ? '' : document.getElementById('sizes-fault').textContent,
    hinting: !document.getElementById('hinting').disabled,
  }));
  for (const [text, expected] of [['12', ''], ['12,', fault], ['012', fault], ['+12', fault], ['65', fault], ['3', fault],
    ['10,12,10', fault], ['10,,12', fault], ['10,12,14', ''], ['64', ''], ['', '']]) {
    await p.fill('#sizes', text);
    const shown = await field();
    if (shown.fault !== expected) wrong.push(`${JSON.stringify(text)} shows the fault ${JSON.stringify(shown.fault)}`);
    if (shown.hinting !== (text !== '' && !expected)) wrong.push(`${JSON.stringify(text)}: the hinting choice is ${shown.hinting ? 'open' : 'closed'}`);
  }
  // Each committed as a user leaves the field.
  await p.locator('#sizes').blur();
  const font = fixture('webcheck.bdf');
  await p.fill('#sizes', '0');
  await p.locator('#sizes').blur();
  await p.setInputFiles('#pick', font.file);
  await p.waitForFunction(() => document.getElementById('status').textContent.includes('is kept, not converted'), null, { timeout: 5000 })
    .catch(() => {});
  const kept = await p.evaluate(() => ({ status: document.getElementById('status').textContent, output: !document.getElementById('output').hidden }));
  if (kept.status !== `${font.name} is kept, not converted: ${fault}. Correct the sizes, or empty the field, to convert it.` || kept.output)
    wrong.push(`a font chosen with the sizes "0" shows ${JSON.stringify(kept.status)}${kept.output ? ' and a run' : ''}`);
  await p.fill('#sizes', '');
  const shown = await shownAfter(() => p.locator('#sizes').blur(), p);
  const linux = linuxRun(exe, font.file);
  if (shown.log !== linux.stdout + linux.stderr) wrong.push(`the sizes emptied, the page shows ${JSON.stringify(shown.log)}`);
  wrong.push(...differences(linux, { ...linux, files: (await zipFiles(p)).files }));
  await p.close();
  check('the sizes field: its faults as typed, hinting only with sizes, a font kept while they are wrong', wrong);
}

// An outline font drawn at the sizes and hinting the field gives: the lines
// and files of the Linux build's -s SIZES --hinting HINTING run; each change
// of the field converts the font again; emptied, its own strikes. Needs
// FreeType in both builds: skipped without, which with CI=true is a failure.
if (outlineFont) {
  const engine = spawnSync(exe, ['--version'], { encoding: 'utf8' }).stdout.split('\n')[1] || '';
  if (!engine.startsWith('FreeType ') || !fs.existsSync(path.join(web, 'gen', 'FreeType-FTL.txt'))) {
    console.log(`skip ${path.basename(outlineFont)} drawn on the page: the Linux build is ${JSON.stringify(engine)}, the page ${fs.existsSync(path.join(web, 'gen', 'FreeType-FTL.txt')) ? 'has' : 'has no'} FreeType`);
    if (process.env.CI === 'true') failed++;
  } else {
    const p = await freshPage(1400);
    await ready(p);
    const name = path.basename(outlineFont);
    const steps = [
      { what: 'chosen with sizes 8', act: async () => { await p.fill('#sizes', '8'); await p.setInputFiles('#pick', outlineFont); }, args: ['-s', '8'] },
      { what: 'hinting none', act: () => p.selectOption('#hinting', 'none'), args: ['-s', '8', '--hinting', 'none'] },
      { what: 'hinting auto', act: () => p.selectOption('#hinting', 'auto'), args: ['-s', '8', '--hinting', 'auto'] },
      { what: 'sizes 12,8', act: async () => { await p.fill('#sizes', '12,8'); await p.locator('#sizes').blur(); }, args: ['-s', '12,8', '--hinting', 'auto'] },
      { what: 'sizes emptied', act: async () => { await p.fill('#sizes', ''); await p.locator('#sizes').blur(); }, args: [] },
    ];
    for (const step of steps) {
      const wrong = [];
      const shown = await shownAfter(step.act, p);
      const linux = linuxRun(exe, outlineFont, undefined, step.args);
      if (shown.log !== linux.stdout + linux.stderr) wrong.push(`the page shows ${JSON.stringify(shown.log)}, the command line prints ${JSON.stringify(linux.stdout + linux.stderr)}`);
      if (linux.status !== 0 || !linux.files.size) wrong.push(`the Linux build's run gave status ${linux.status} and ${linux.files.size} files`);
      wrong.push(...differences(linux, { ...linux, status: shown.status, files: (await zipFiles(p)).files }));
      wrong.push(...statusWrong(linux, name, shown.status_text));
      timings.push(`${name} ${step.args.join(' ') || '(own strikes)'}: page ${shown.ms.toFixed(0)} ms, Linux build ${linux.ms.toFixed(0)} ms`);
      check(`${name} on the page, ${step.what}: ${linux.files.size} files, the Linux build's ${step.args.join(' ') || 'run'}`, wrong);
    }
    await p.close();
  }
}

// Chosen while the converter loads, its .wasm answered 2.5 s late: the font
// chosen last is converted once it has loaded, with the half-width font
// given then; the files are the Linux build's.
const slow = await serve(web, 0, { delays: { '.wasm': 2500 } });
const slowOrigin = `http://127.0.0.1:${slow.address().port}`;
origins.push(slowOrigin);
{
  const webcheck = fixture('webcheck.bdf');
  const webank = ankNamed('webank.bdf');
  const loadCases = [
    { what: 'a font', acts: [['#pick', webcheck]], font: webcheck },
    { what: 'a font, then another in its place', acts: [['#pick', webcheck], ['#pick', { name: 'sample.ttf', file: sample }]], font: { name: 'sample.ttf', file: sample } },
    { what: 'a half-width font, then a font', acts: [['#pick-ank', webank], ['#pick', webcheck]], font: webcheck, ank: webank },
    { what: 'a font, then a half-width font', acts: [['#pick', webcheck], ['#pick-ank', webank]], font: webcheck, ank: webank },
  ];
  for (const c of loadCases) {
    const wrong = [];
    const started = Date.now();
    const p = await freshPage(1400, slowOrigin);
    for (const [input, font] of c.acts) {
      const before = await p.textContent('#status');
      if (!before.startsWith('Loading the converter…')) wrong.push(`before ${font.name} is chosen the status says ${JSON.stringify(before)}`);
      await p.setInputFiles(input, font.file);
    }
    // The status names what it keeps.
    const kept = c.ank ? [`${c.font.name} is kept`, `${c.ank.name} is kept for the pair`] : [`${c.font.name} is kept`];
    await p.waitForFunction((k) => k.every((t) => document.getElementById('status').textContent.includes(t)), kept, { timeout: 2000 })
      .catch(async () => wrong.push(`while loading the status says ${JSON.stringify(await p.textContent('#status'))}`));
    const waiting = await p.evaluate(() => document.getElementById('status').dataset.ready !== 'true');
    if (!waiting) wrong.push('the converter was ready before the fonts were chosen');
    const shown = await shownWhenDone(p, 30000).catch(() => null);
    const ms = Date.now() - started;
    if (!shown) {
      wrong.push(`nothing was converted: the status says ${JSON.stringify(await p.textContent('#status'))}`);
      await p.close();
      check(`chosen while the converter loads: ${c.what}`, wrong);
      continue;
    }
    if (ms < 2500) wrong.push(`done ${ms} ms after the page was opened: the .wasm was not late`);
    const linux = linuxRun(exe, c.font.file, c.ank);
    if (shown.log !== linux.stdout + linux.stderr) wrong.push(`the page shows ${JSON.stringify(shown.log)}, the command line prints ${JSON.stringify(linux.stdout + linux.stderr)}`);
    wrong.push(...differences(linux, { ...linux, files: (await zipFiles(p)).files }));
    wrong.push(...statusWrong(linux, c.ank ? `${c.font.name} with A cells from ${c.ank.name}` : c.font.name, shown.status_text));
    await p.close();
    timings.push(`chosen while loading, ${c.what}: done ${ms} ms after the page was opened`);
    check(`chosen while the converter loads: ${c.what}; ${linux.files.size} files, the Linux build's`, wrong);
  }
}

// Every request of the pages was answered, the icon's too: the server's
// log, since a browser tells scripts nothing of the icon's request.
{
  const answered = [...server.answered, ...slow.answered];
  const wrong = answered.filter((a) => a.status >= 400).map((a) => `${a.path} answered ${a.status}`);
  if (!answered.some((a) => a.path === '/favicon.svg' && a.status === 200)) wrong.push(`no icon was asked for: ${answered.map((a) => a.path).join(' ')}`);
  check(`no request failed: ${answered.length} answered`, wrong);
}
slow.close();

check('no request left 127.0.0.1, no error in the page', [...strayRequests.map((u) => `request to ${u}`), ...pageErrors]);

// Opened from disk, the page says at once that it must be served and how:
// the message is there when the page has loaded, with nothing to wait for.
{
  const wrong = [];
  const disk = await context.newPage();
  const diskErrors = [];
  disk.on('pageerror', (e) => diskErrors.push(String(e)));
  disk.on('console', (m) => { if (m.type() === 'error') diskErrors.push(m.text()); });
  await disk.goto(pathToFileURL(path.join(web, 'index.html')).href, { waitUntil: 'load' });
  const shown = await disk.evaluate(() => ({ text: document.getElementById('status').textContent, ms: performance.now() }));
  if (!shown.text.startsWith('This page must be served, not opened from disk') || !shown.text.includes('node web/test/serve.mjs'))
    wrong.push(`opened from disk, the page says ${JSON.stringify(shown.text)}`);
  // A font chosen there starts nothing that would never end.
  await disk.setInputFiles('#pick', sample);
  const after = await disk.evaluate(() => ({ text: document.getElementById('status').textContent, progress: !document.getElementById('progress').hidden }));
  if (after.text !== shown.text || after.progress) wrong.push(`a font chosen there shows ${JSON.stringify(after.text)}${after.progress ? ' and a progress bar' : ''}`);
  wrong.push(...diskErrors);
  timings.push(`file://: the message ${shown.ms.toFixed(0)} ms after the page was opened`);
  await disk.close();
  check('opened from disk: the message to serve it, as the page loads', wrong);
}

// serve.mjs [PORT] serves on PORT, as its first line says.
{
  const wrong = [];
  const free = await new Promise((resolve) => {
    const probe = http.createServer().listen(0, '127.0.0.1', () => { const p = probe.address().port; probe.close(() => resolve(p)); });
  });
  const child = spawn(process.execPath, [path.join(web, 'test', 'serve.mjs'), String(free)], { stdio: ['ignore', 'pipe', 'pipe'] });
  const first = await new Promise((resolve) => {
    let out = '';
    child.stdout.on('data', (d) => { out += d; if (out.includes('\n')) resolve(out.split('\n')[0]); });
    child.on('exit', (code) => resolve(`exited with ${code}: ${out}`));
  });
  if (first !== `http://127.0.0.1:${free}/`) wrong.push(`serve.mjs ${free} printed ${JSON.stringify(first)}`);
  else {
    const res = await fetch(first);
    const body = await res.text();
    if (res.status !== 200 || !body.includes('<title>')) wrong.push(`${first} answered ${res.status}`);
  }
  child.kill();
  check(`serve.mjs ${free}: served on port ${free}`, wrong);
}

await browser.close();
server.close();
for (const t of timings) console.log(`time: ${t}`);
fs.rmSync(work, { recursive: true, force: true });
console.log(`web-browser: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
