// The Linux build's run of a font, in a folder of its own: what the WebAssembly
// converter must match byte for byte.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

export function linuxRun(exe, font) {
  const cwd = fs.mkdtempSync(path.join(os.tmpdir(), 'kelmu-linux-'));
  const started = process.hrtime.bigint();
  const run = spawnSync(exe, [path.resolve(font)], { cwd, maxBuffer: 1 << 26 });
  const ms = Number(process.hrtime.bigint() - started) / 1e6;
  const files = new Map();
  for (const name of fs.readdirSync(cwd)) files.set(name, fs.readFileSync(path.join(cwd, name)));
  fs.rmSync(cwd, { recursive: true, force: true });
  return { status: run.status, stdout: run.stdout.toString('latin1'), stderr: run.stderr.toString('latin1'), files, ms };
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
