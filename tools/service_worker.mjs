#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// Writes the site's service worker from its template:
//   service_worker.mjs <template> <out> <version> <folder> <file>...
// Its cache is named by the version and a hash of the files it keeps (their
// names and bytes, in the order given), so that any new build, even of the
// same version, is a new worker with a cache of its own.
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [template, out, version, folder, ...files] = process.argv.slice(2);
if (!template || files.length === 0) {
  console.error('usage: service_worker.mjs <template> <out> <version> <folder> <file>...');
  process.exit(2);
}
const hash = createHash('sha256');
for (const file of files) {
  hash.update(`${file}\0`);
  hash.update(readFileSync(join(folder, file)));
}
// The folder's own address stands for index.html, as a host serves it.
const kept = ['./', ...files];
const text = readFileSync(template, 'utf8')
  .replace('@CACHE_KEY@', `${version}-${hash.digest('hex').slice(0, 16)}`)
  .replace('@FILES@', JSON.stringify(kept));
writeFileSync(out, text);
