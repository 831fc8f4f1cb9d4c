// The table of system files the tests read, tools/test_deps.sh: each row a
// path and the Debian package that ships it. A node test names a file of the
// system's only through it, so that a missing file names its package and a
// path without a row fails on every machine.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');

export function systemFileTable(script = path.join(root, 'tools', 'test_deps.sh')) {
  const rows = new Map();
  for (const line of fs.readFileSync(script, 'utf8').split('\n')) {
    const row = /^(\/\S+)\s+([a-z0-9][a-z0-9.+-]+)\s*$/.exec(line);
    if (row) rows.set(row[1], row[2]);
  }
  return rows;
}

// { status: 'there' | 'missing' | 'unlisted', message }: the same lines as
// the C++ tests' (tests/support/system_file.h).
export function systemFile(file, rows = systemFileTable()) {
  const pkg = rows.get(file);
  if (!pkg) {
    return {
      status: 'unlisted',
      message: `${file} is read by a test but has no row in the table of system files (tools/test_deps.sh): failing`,
    };
  }
  if (fs.statSync(file, { throwIfNoEntry: false })?.isFile()) return { status: 'there', message: '' };
  const ci = process.env.CI === 'true';
  return { status: 'missing', message: `no ${file} (Debian package ${pkg}): ${ci ? 'failing, CI=true' : 'skipped'}` };
}

// A font given to a test: the tree's own as it is; the system's only
// through its row, and there (tools/ci/web.sh installs it before).
export function requireFont(file) {
  const relative = path.relative(root, path.resolve(file));
  if (!relative.startsWith('..') && !path.isAbsolute(relative)) return file;
  const found = systemFile(file);
  if (found.status !== 'there') throw new Error(found.message);
  return file;
}
