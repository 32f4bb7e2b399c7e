// SPDX-License-Identifier: MIT
// A static web server for the site on 127.0.0.1, on a free port, as any
// static host would serve it:
//   node serve.mjs SITE [/sub/folder/] [--header='Name: value']... [--compress=gzip|br] [--port=N]
// --header adds a header to every answer (a host's content policy, say);
// --compress packs every answer as a compressing host does; --port serves
// on that port (the same origin again, after a stop).
// Prints the page's address as its first line, then serves until stopped.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';
import { brotliCompressSync, gzipSync } from 'node:zlib';

const site = process.argv.slice(2).find((arg) => !arg.startsWith('--'));
const positional = process.argv.slice(2).filter((arg) => !arg.startsWith('--'));
const option = (name) => process.argv.slice(2).filter((arg) => arg.startsWith(`--${name}=`))
  .map((arg) => arg.slice(name.length + 3));
const base = positional[1] ?? '/';
const extraHeaders = Object.fromEntries(option('header').map((line) => {
  const colon = line.indexOf(':');
  return [line.slice(0, colon).trim(), line.slice(colon + 1).trim()];
}));
const compress = option('compress')[0];
const packers = { gzip: gzipSync, br: brotliCompressSync };
const types = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.txt': 'text/plain; charset=utf-8',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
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
    let body = await readFile(file);
    const headers = {
      'Content-Type': types[extname(file)] ?? 'application/octet-stream',
      'Cache-Control': 'no-cache',
      ...extraHeaders,
    };
    if (compress) {
      body = packers[compress](body);
      headers['Content-Encoding'] = compress;
    }
    headers['Content-Length'] = body.length;
    response.writeHead(200, headers);
    response.end(body);
  } catch {
    response.writeHead(404, { 'Content-Type': 'text/plain' });
    response.end('not found\n');
  }
});
server.listen(Number(option('port')[0] ?? 0), '127.0.0.1', () => {
  console.log(`http://127.0.0.1:${server.address().port}${base}`);
});
