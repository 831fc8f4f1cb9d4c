// The Linux build's run of a font, in a folder of its own: what the WebAssembly
// converter must match byte for byte.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

// With ank ({ file, name }), the run is `-a NAME FONT` in a folder that holds
// both fonts under their names (FONT's the basename of font): the lines name
// the -a font as given, and the fonts are not among the files. Its lines are
// read as UTF-8, the encoding the page hands the name over in. options go
// before the fonts (['-s', '12']).
export function linuxRun(exe, font, ank, options = []) {
  const cwd = fs.mkdtempSync(path.join(os.tmpdir(), 'kelmu-linux-'));
  let args = [path.resolve(font)];
  const inputs = new Set();
  if (ank) {
    const fontName = path.basename(font);
    fs.copyFileSync(font, path.join(cwd, fontName));
    fs.copyFileSync(ank.file, path.join(cwd, ank.name));
    args = ['-a', ank.name, fontName];
    inputs.add(fontName).add(ank.name);
  }
  const started = process.hrtime.bigint();
  const run = spawnSync(exe, [...options, ...args], { cwd, maxBuffer: 1 << 26 });
  const ms = Number(process.hrtime.bigint() - started) / 1e6;
  const files = new Map();
  for (const name of fs.readdirSync(cwd)) if (!inputs.has(name)) files.set(name, fs.readFileSync(path.join(cwd, name)));
  fs.rmSync(cwd, { recursive: true, force: true });
  const text = (b) => b.toString(ank ? 'utf8' : 'latin1');
  return { status: run.status, stdout: text(run.stdout), stderr: text(run.stderr), files, ms };
}

// What differs between a run's lines and files and the Linux run's; empty
// when they are the same.
export function differences(linux, web) {
  const out = [];
  if (web.status !== linux.status) out.push(`status ${web.status}, Linux ${linux.status}`);
  if (web.stdout !== linux.stdout) out.push(`standard output ${JSON.stringify(web.stdout)}, Linux ${JSON.stringify(linux.stdout)}`);
  if (web.stderr !== linux.stderr) out.push(`standard error ${JSON.stringify(web.stderr)}, Linux ${JSON.stringify(linux.stderr)}`);
  const names = web.files.map((f) => f.name);
  const linuxNames = [...linux.files.keys()].sort();
  if (JSON.stringify([...names].sort()) !== JSON.stringify(linuxNames))
    out.push(`files ${names.join(' ')}, Linux ${linuxNames.join(' ')}`);
  for (const f of web.files) {
    const theirs = linux.files.get(f.name);
    if (theirs && !Buffer.from(f.bytes).equals(theirs)) out.push(`${f.name} differs from the Linux build's`);
  }
  return out;
}
