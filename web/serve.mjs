// SPDX-License-Identifier: MIT
// A static web server for the site on 127.0.0.1, on a free port, as any
// static host would serve it: node serve.mjs SITE [/sub/folder/]
// Prints the page's address as its first line, then serves until stopped.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';

const site = process.argv[2];
const base = process.argv[3] ?? '/';
const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.txt': 'text/plain; charset=utf-8',
};

const server = createServer(async (request, response) => {
  const path = decodeURIComponent(new URL(request.url, 'http://host').pathname);
  let file = null;
  if (path.startsWith(base)) {
    const name = normalize(path.slice(base.length) || 'index.html');
    if (!name.startsWith('..')) file = join(site, name);
  }
  try {
    if (file === null) throw new Error('outside the site');
    const body = await readFile(file);
    response.writeHead(200, {
      'Content-Type': types[extname(file)] ?? 'application/octet-stream',
      'Cache-Control': 'no-cache',
      'Content-Length': body.length,
    });
    response.end(body);
  } catch {
    response.writeHead(404, { 'Content-Type': 'text/plain' });
    response.end('not found\n');
  }
});
server.listen(0, '127.0.0.1', () => {
  console.log(`http://127.0.0.1:${server.address().port}${base}`);
});
