#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// Writes <file>.br and <file>.gz beside each file, for hosts that serve a
// file's packed form to browsers that take it:
//   precompress.mjs <folder> <file>...
// Both at their highest level and with no time or name in them (gzip's
// header: time 0), so that two builds give the same bytes.
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';

const [folder, ...files] = process.argv.slice(2);
for (const file of files) {
  const body = readFileSync(join(folder, file));
  writeFileSync(join(folder, `${file}.br`), brotliCompressSync(body, {
    params: {
      [constants.BROTLI_PARAM_QUALITY]: constants.BROTLI_MAX_QUALITY,
      [constants.BROTLI_PARAM_SIZE_HINT]: body.length,
    },
  }));
  writeFileSync(join(folder, `${file}.gz`), gzipSync(body, { level: 9 }));
}
