// Drives the page in Debian's Chromium, headless, served on 127.0.0.1:
// converts the sample font, a collection and damaged fonts, and requires
// the lines it shows and the files it downloads to be the Linux build's,
// its progress to show each strike and file, its zip to be named after the
// font and the first sheet with ink to be shown; then checks the drawn
// sheet by its pixels against kelmu2png's image, the blank cells it marks
// by the widthMax the converter gave; a pair, its second font chosen,
// changed and cleared on the page, against the Linux build's -a run, and
// its A sheet drawn with the second font's ink; the page opened from disk
// and serve.mjs on the port it is given.
//
//   node web/test/browser_test.mjs LINUX_BUILD_DIR SAMPLE_TTF COLLECTION
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { createRequire } from 'node:module';
import { chromium } from 'playwright-core';
import { unzipSync } from 'fflate';
import { makeFixtures, makeAnkFixtures, sbitBlankCodes } from './fixtures.mjs';
import { linuxRun, differences } from './linux_run.mjs';
import { decodePng } from './png.mjs';
import { serve } from './serve.mjs';

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const [linuxBuild, sample, collection] = process.argv.slice(2);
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
page.on('request', (r) => { if (!r.url().startsWith(origin + '/') && !/^(blob|data):/.test(r.url())) strayRequests.push(r.url()); });
context.on('request', (r) => { if (!r.url().startsWith(origin + '/') && !/^(blob|data):/.test(r.url())) strayRequests.push(r.url()); });
const pageErrors = [];
page.on('pageerror', (e) => pageErrors.push(String(e)));
await page.goto(origin + '/');
await page.waitForFunction(() => document.getElementById('status').dataset.ready === 'true');
// Every status the page shows, for the progress it reports.
await page.evaluate(() => {
  window.statusTexts = [];
  new MutationObserver(() => window.statusTexts.push(document.getElementById('status').textContent))
    .observe(document.getElementById('status'), { childList: true, characterData: true, subtree: true });
});

// What the page shows once the run that action starts is done.
async function shownAfter(action) {
  await page.evaluate(() => { delete document.getElementById('status').dataset.done; window.statusTexts = []; });
  await action();
  await page.waitForFunction(() => document.getElementById('status').dataset.done === 'true', null, { timeout: 120000 });
  return page.evaluate(() => ({
    log: document.getElementById('log').textContent,
    status: Number(document.getElementById('log').dataset.status),
    ms: Number(document.getElementById('status').dataset.ms),
    status_text: document.getElementById('status').textContent,
    statuses: window.statusTexts,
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

async function downloadOf(locator) {
  const [download] = await Promise.all([page.waitForEvent('download'), locator.click()]);
  const saved = path.join(work, `download-${Date.now()}-${download.suggestedFilename()}`);
  await download.saveAs(saved);
  return { name: download.suggestedFilename(), bytes: fs.readFileSync(saved) };
}

// The zip's files, in the order the tool wrote them.
async function zipFiles() {
  const zip = await downloadOf(page.locator('#zip'));
  return { name: zip.name, files: Object.entries(unzipSync(new Uint8Array(zip.bytes))).map(([name, bytes]) => ({ name, bytes })) };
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
    // A font chosen while the A font is set: FONT has strikes of 13 rows,
    // the A font none.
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
    // A pair that writes nothing says why in the converter's words.
    const lastLine = linux.stdout.split('\n').filter(Boolean).pop();
    const verdict = linux.status === 0 && !linux.files.size ? `${lastLine.trim()} (`
      : `${linux.status === 0 ? 'Converted' : 'Failed (exit status 1)'}: ${run}, ${linux.files.size} files in `;
    if (!shown.status_text.startsWith(verdict)) wrong.push(`the status says ${JSON.stringify(shown.status_text)}, not ${JSON.stringify(verdict + '…')}`);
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
