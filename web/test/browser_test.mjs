// Drives the page in Debian's Chromium, headless, served on 127.0.0.1:
// converts the sample font, a collection and damaged fonts, and requires
// the lines it shows and the files it downloads to be the Linux build's;
// then checks the drawn sheet by its pixels against kelmu2png's image.
//
//   node web/test/browser_test.mjs LINUX_BUILD_DIR SAMPLE_TTF COLLECTION
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { unzipSync } from 'fflate';
import { makeFixtures } from './fixtures.mjs';
import { linuxRun, differences } from './linux_run.mjs';
import { decodePng } from './png.mjs';
import { serve } from './serve.mjs';

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const [linuxBuild, sample, collection] = process.argv.slice(2);
const exe = path.join(linuxBuild, 'ttf2kelmu');
const kelmu2png = path.join(linuxBuild, 'kelmu2png');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kelmu-browser-'));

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

async function convert(file) {
  await page.evaluate(() => { delete document.getElementById('status').dataset.done; window.statusTexts = []; });
  await page.setInputFiles('#pick', file);
  await page.waitForFunction(() => document.getElementById('status').dataset.done === 'true', null, { timeout: 120000 });
  return page.evaluate(() => ({
    log: document.getElementById('log').textContent,
    status: Number(document.getElementById('log').dataset.status),
    ms: Number(document.getElementById('status').dataset.ms),
    statuses: window.statusTexts,
  }));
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
const cases = [
  { font: { name: 'sample.ttf', file: sample }, each: true },
  { font: { name: path.basename(collection), file: collection }, progress: true },
  ...fixtures.filter((f) => /cut|corrupt|trailing|^webcheck\.bdf\.gz$/.test(f.name)).map((font) => ({ font })),
];
const timings = [];
for (const c of cases) {
  const linux = linuxRun(exe, c.font.file);
  const shown = await convert(c.font.file);
  const wrong = [];
  if (shown.log !== linux.stdout + linux.stderr)
    wrong.push(`page shows ${JSON.stringify(shown.log)}, the command line prints ${JSON.stringify(linux.stdout + linux.stderr)}`);
  const zip = await (linux.files.size ? zipFiles() : Promise.resolve({ files: [] }));
  wrong.push(...differences(linux, { status: shown.status, stdout: linux.stdout, stderr: linux.stderr, files: zip.files }));
  if (c.each) {
    const links = page.locator('#files a.download');
    const each = [];
    for (let i = 0; i < await links.count(); i++) each.push(await downloadOf(links.nth(i)));
    wrong.push(...differences(linux, { status: linux.status, stdout: linux.stdout, stderr: linux.stderr, files: each }).map((d) => `one by one: ${d}`));
  }
  if (c.progress) {
    const strikes = [...linux.files.keys()].filter((n) => n.endsWith('A.bin')).length;
    for (let n = 1; n <= strikes; n++)
      if (!shown.statuses.includes(`Converting: strike ${n} of ${strikes}`)) wrong.push(`no "strike ${n} of ${strikes}" was shown`);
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

check('no request left 127.0.0.1, no error in the page', [...strayRequests.map((u) => `request to ${u}`), ...pageErrors]);
await browser.close();
server.close();
for (const t of timings) console.log(`time: ${t}`);
fs.rmSync(work, { recursive: true, force: true });
console.log(`web-browser: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
