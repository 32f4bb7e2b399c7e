// SPDX-License-Identifier: MIT
// The web build in one headless Chromium (SwiftShader's WebGL), page after
// page, round after round: the game's site, the game's frames with ten balls
// and the minimal SDL3 page, each for a few seconds. For each: swaps a second
// (its picture cleared once a frame) against the page's animation frames,
// draw calls a frame, and the time from navigation to the first status line
// and the first draw call. Reports medians; never fails on a slow figure.
// A site and pages of another build (BEFORE_*) are weighed in the same run.
//   node web_bench.mjs SITE PAGES [rounds] [seconds] [BEFORE_SITE [BEFORE_PAGES]]
// needs QUARMEL_WEB_NODE_MODULES (puppeteer-core), CHROMIUM and
// QUARMEL_SOURCE_DIR (for web/serve.mjs).
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

const env = process.env;
const require = createRequire(join(env.QUARMEL_WEB_NODE_MODULES, 'index.js'));
const puppeteer = require('puppeteer-core');
const [site, pages, roundsArg = '3', secondsArg = '5', before, beforePages] = process.argv.slice(2);
const rounds = Number(roundsArg);
const seconds = Number(secondsArg);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Run in each page before its own scripts.
function counters() {
  const c = { frames: 0, swaps: 0, draws: 0, firstStatus: null, firstDraw: null };
  window.quarmelBench = c;
  const tick = () => {
    c.frames++;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  const gl = WebGLRenderingContext.prototype;
  const wrap = (name, count) => {
    const call = gl[name];
    gl[name] = function (...args) {
      count();
      return call.apply(this, args);
    };
  };
  wrap('clear', () => c.swaps++);
  const draw = () => {
    c.draws++;
    c.firstDraw ??= performance.now();
  };
  wrap('drawArrays', draw);
  wrap('drawElements', draw);
  const title = Object.getOwnPropertyDescriptor(Document.prototype, 'title');
  Object.defineProperty(Document.prototype, 'title', {
    configurable: true,
    get() { return title.get.call(this); },
    set(text) {
      if (/Lives: \d/.test(text)) c.firstStatus ??= performance.now();
      title.set.call(this, text);
    },
  });
}

function serve(folder) {
  const server = spawn(process.execPath, [join(env.QUARMEL_SOURCE_DIR, 'web/serve.mjs'), folder, '/'], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const url = new Promise((resolve) => server.stdout.once('data', (d) => resolve(String(d).trim())));
  return { server, url };
}

const servers = { site: serve(site), pages: serve(pages) };
if (before) servers.before = serve(before);
if (beforePages) servers.beforePages = serve(beforePages);
const base = {};
for (const [name, { url }] of Object.entries(servers)) base[name] = await url;
const subjects = [
  { name: 'game', url: base.site },
  ...(before ? [{ name: 'game before', url: base.before }] : []),
  { name: 'ten balls', url: `${base.pages}ten_balls_page.html` },
  ...(beforePages ? [{ name: 'ten balls before', url: `${base.beforePages}ten_balls_page.html` }] : []),
  { name: 'minimal page', url: `${base.pages}minimal_page.html` },
];

const profile = mkdtempSync(join(tmpdir(), 'quarmel-bench-chromium-'));
const args = [`--user-data-dir=${profile}`, '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
  '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'];
if (process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({
  executablePath: env.CHROMIUM, headless: true, args, defaultViewport: { width: 960, height: 760 },
});

const results = {};
try {
  for (let round = 0; round < rounds; round++) {
    // Each round in another order: no page is always the first.
    for (const [i] of subjects.entries()) {
      const subject = subjects[(i + round) % subjects.length];
      const page = await browser.newPage();
      await page.evaluateOnNewDocument(counters);
      await page.goto(subject.url);
      // A page that waits for a first gesture gets it at once.
      await page.click('#canvas').catch(() => {});
      await sleep(1000);
      const read = () => page.evaluate(() => ({ ...window.quarmelBench, now: performance.now() }));
      const start = await read();
      await sleep(seconds * 1000);
      const end = await read();
      await page.close();
      const span = (end.now - start.now) / 1000;
      const swaps = end.swaps - start.swaps;
      (results[subject.name] ??= []).push({
        swaps: swaps / span,
        frames: (end.frames - start.frames) / span,
        draws: swaps > 0 ? (end.draws - start.draws) / swaps : NaN,
        firstStatus: end.firstStatus,
        firstDraw: end.firstDraw,
      });
    }
  }
} finally {
  await browser.close();
  for (const { server } of Object.values(servers)) server.kill();
  rmSync(profile, { recursive: true, force: true });
}

const median = (list) => {
  const sorted = list.filter((v) => v !== null && !Number.isNaN(v)).sort((a, b) => a - b);
  if (sorted.length === 0) return NaN;
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const fixed = (value, digits) => (Number.isNaN(value) ? '-' : value.toFixed(digits));
const range = (list) => `${fixed(Math.min(...list), 1)}-${fixed(Math.max(...list), 1)}`;
const times = (list) => {
  const seen = list.filter((v) => v !== null);
  return seen.length ? `${fixed(median(seen), 0)} (${fixed(Math.min(...seen), 0)}-${fixed(Math.max(...seen), 0)})` : '-';
};
console.log(`${rounds} rounds of ${seconds} s each; medians (ranges)`);
console.log('page             swaps/s          frames/s         draws/frame  first status ms  first draw ms');
const rate = {};
for (const [name, runs] of Object.entries(results)) {
  const swaps = runs.map((r) => r.swaps);
  const frames = runs.map((r) => r.frames);
  rate[name] = median(swaps);
  console.log(`${name.padEnd(16)} ${`${fixed(median(swaps), 1)} (${range(swaps)})`.padEnd(16)} ` +
    `${`${fixed(median(frames), 1)} (${range(frames)})`.padEnd(16)} ` +
    `${fixed(median(runs.map((r) => r.draws)), 1).padStart(11)}  ` +
    `${times(runs.map((r) => r.firstStatus)).padEnd(15)}  ${times(runs.map((r) => r.firstDraw))}`);
}
for (const name of ['game', 'game before', 'ten balls', 'ten balls before']) {
  if (rate[name] !== undefined) {
    console.log(`${name}: ${fixed((100 * rate[name]) / rate['minimal page'], 0)}% of the minimal page's swaps`);
  }
}

// What a player downloads, as served and as a compressing host sends it.
for (const [label, folder] of [['site', site], ...(before ? [['before', before]] : [])]) {
  for (const file of ['quarmel-dodge.wasm', 'quarmel-dodge.js', 'quarmel-dodge.data']) {
    const body = readFileSync(join(folder, file));
    console.log(`${label} ${file}: ${body.length} bytes, ${gzipSync(body, { level: 9 }).length} gzipped`);
  }
}
