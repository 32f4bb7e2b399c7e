// SPDX-License-Identifier: MIT
// What the browser spends on the game beyond a minimal SDL3 page: CPU time
// a presented frame, of all the browser's processes and of its main
// (browser) process alone, in Debian's Chromium (headless, SwiftShader's
// WebGL) and in Firefox ESR (in an Xvfb of its own), page after page, round
// after round. The game is its site, started with a click; the minimal page
// is bench/web/minimal_page.c, and between them the game's own frames with
// ten balls (bench/web/ten_balls_page.cpp) on the minimal page's plain HTML. Reports medians and the game's ratio to the
// minimal page; never fails on a slow figure.
//   node cost_bench.mjs SITE PAGES [rounds] [seconds] [chromium,firefox]
// needs QUARMEL_WEB_NODE_MODULES (puppeteer-core), CHROMIUM, FIREFOX and
// QUARMEL_SOURCE_DIR (for web/serve.mjs).
import { spawn } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const env = process.env;
const require = createRequire(join(env.QUARMEL_WEB_NODE_MODULES, 'index.js'));
const puppeteer = require('puppeteer-core');
const [site, pages, roundsArg = '3', secondsArg = '6', browsersArg = 'chromium,firefox'] = process.argv.slice(2);
const rounds = Number(roundsArg);
const seconds = Number(secondsArg);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const kTicks = 100;  // USER_HZ: /proc's times are in hundredths of a second

// The page's presented frames, counted from before its own scripts.
function countFrames() {
  window.quarmelFrames = 0;
  const tick = () => {
    window.quarmelFrames++;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
}

// CPU seconds of a process and of all its descendants, by pid.
function cpuTimes(root) {
  const parent = new Map();
  const cpu = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'latin1');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parent.set(+name, +fields[1]);
      cpu.set(+name, (+fields[11] + +fields[12]) / kTicks);
    } catch {
      // gone meanwhile
    }
  }
  const inTree = (pid) => {
    for (let at = pid; at > 1; at = parent.get(at) ?? 0) if (at === root) return true;
    return false;
  };
  let all = 0;
  for (const [pid, seconds] of cpu) if (inTree(pid)) all += seconds;
  return { all, main: cpu.get(root) ?? 0 };
}

function serve(folder) {
  const server = spawn(process.execPath, [join(env.QUARMEL_SOURCE_DIR, 'web/serve.mjs'), folder, '/'], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const url = new Promise((resolve) => server.stdout.once('data', (d) => resolve(String(d).trim())));
  return { server, url };
}

async function launch(name, profile) {
  if (name === 'firefox') {
    const xvfb = spawn('Xvfb', ['-displayfd', '1', '-screen', '0', '1920x1200x24', '-nolisten', 'tcp'], {
      stdio: ['ignore', 'pipe', 'ignore'],
    });
    const display = `:${String(await new Promise((resolve) => xvfb.stdout.once('data', resolve))).trim()}`;
    const browser = await puppeteer.launch({
      browser: 'firefox', executablePath: env.FIREFOX, headless: false, userDataDir: profile,
      env: { ...process.env, DISPLAY: display, MOZ_CRASHREPORTER_DISABLE: '1' },
      defaultViewport: { width: 960, height: 760 },
      extraPrefsFirefox: { 'webgl.force-enabled': true, 'media.autoplay.default': 0 },
    });
    return { browser, stop: () => xvfb.kill() };
  }
  const args = [`--user-data-dir=${profile}`, '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'];
  if (process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: env.CHROMIUM, headless: true, args, defaultViewport: { width: 960, height: 760 },
  });
  return { browser, stop: () => {} };
}

const servers = { site: serve(site), pages: serve(pages) };
const base = {};
for (const [name, { url }] of Object.entries(servers)) base[name] = await url;
const subjects = [
  { name: 'game', url: base.site },
  { name: 'ten balls', url: `${base.pages}ten_balls_page.html` },
  { name: 'minimal page', url: `${base.pages}minimal_page.html` },
];

const results = {};
try {
  for (const browserName of browsersArg.split(',')) {
    const profile = mkdtempSync(join(tmpdir(), `quarmel-cost-${browserName}-`));
    const { browser, stop } = await launch(browserName, profile);
    const root = browser.process().pid;
    try {
      for (let round = 0; round < rounds; round++) {
        for (const [i] of subjects.entries()) {
          const subject = subjects[(i + round) % subjects.length];
          const page = await browser.newPage();
          await page.evaluateOnNewDocument(countFrames);
          await page.goto(subject.url);
          // The game waits for a first gesture, once it is loaded.
          if (subject.name === 'game') {
            for (let tries = 0; tries < 600 && !(await page.evaluate('page.ready')); tries++) await sleep(100);
            await page.click('#canvas');
          }
          await sleep(1500);
          const read = async () => ({ frames: await page.evaluate('window.quarmelFrames'), cpu: cpuTimes(root) });
          const start = await read();
          await sleep(seconds * 1000);
          const end = await read();
          await page.close();
          const frames = end.frames - start.frames;
          (results[`${browserName}: ${subject.name}`] ??= []).push({
            all: (1000 * (end.cpu.all - start.cpu.all)) / frames,
            main: (1000 * (end.cpu.main - start.cpu.main)) / frames,
            rate: frames / seconds,
          });
        }
      }
    } finally {
      await browser.close();
      stop();
      rmSync(profile, { recursive: true, force: true });
    }
  }
} finally {
  for (const { server } of Object.values(servers)) server.kill();
}

const median = (list) => {
  const sorted = [...list].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
console.log(`${rounds} rounds of ${seconds} s each; medians (ranges) of CPU ms a presented frame`);
console.log('page                      all processes        browser process      frames/s');
const figure = (list) => `${median(list).toFixed(2)} (${Math.min(...list).toFixed(2)}-${Math.max(...list).toFixed(2)})`;
for (const [name, runs] of Object.entries(results)) {
  console.log(`${name.padEnd(25)} ${figure(runs.map((r) => r.all)).padEnd(20)} ` +
    `${figure(runs.map((r) => r.main)).padEnd(20)} ${median(runs.map((r) => r.rate)).toFixed(1)}`);
}
for (const browserName of browsersArg.split(',')) {
  const game = results[`${browserName}: game`];
  const minimal = results[`${browserName}: minimal page`];
  if (!game || !minimal) continue;
  // A browser process that /proc saw use no tick of CPU gives no ratio.
  const ratio = (key) => {
    const base = median(minimal.map((r) => r[key]));
    return base > 0 ? (median(game.map((r) => r[key])) / base).toFixed(2) : '-';
  };
  console.log(`${browserName}: the game costs ${ratio('all')}x the minimal page's CPU a frame, ` +
    `${ratio('main')}x in the browser process`);
}
