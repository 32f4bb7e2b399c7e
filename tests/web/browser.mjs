// SPDX-License-Identifier: MIT
// The web game in Debian's headless Chromium, as a player meets it: the site
// served from 127.0.0.1 by web/serve.mjs, keys typed into the page, the
// picture taken as the page shows it, the title read as the status line.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { inflateSync } from 'node:zlib';

const env = process.env;
const require = createRequire(join(env.QUARMEL_WEB_NODE_MODULES, 'index.js'));
const puppeteer = require('puppeteer-core');

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The X11 tests' points, colours and texts (tests/web/picture_points.cpp).
export function points(set, value = '') {
  return JSON.parse(execFileSync(env.QUARMEL_PICTURE_POINTS, [set, String(value)]));
}
export const colors = points('colors');
const texts = points('texts');

// document.title collapses runs of spaces, as HTML does with every title.
export const collapsed = (text) => text.replace(/ +/g, ' ');
export const keyHelp = collapsed(texts.keyHelp);
export const gameOverFlag = collapsed(texts.gameOverFlag);
export const mutedFlag = collapsed('  |  MUTED');

// The numbers of a status line and what follows the ball count, or null
// unless the line has the status line's shape.
export function parseStatus(title) {
  const start = collapsed(texts.statusStart);
  if (!title.startsWith(start)) return null;
  const match = /^(-?\d+) Lives: (-?\d+) Balls: (\d+)(.*)$/.exec(title.slice(start.length));
  if (!match) return null;
  return { score: +match[1], lives: +match[2], balls: +match[3], rest: match[4] };
}
export function statusLine(score, lives, balls, rest) {
  return collapsed(`${texts.statusStart}${score}  Lives: ${lives}  Balls: ${balls}`) + rest;
}

// The stretch of the picture is the window's, as in the X11 tests.
const pixelX = (shot, x) => Math.floor((x * shot.width) / 900);
const pixelY = (shot, y) => Math.floor((y * shot.height) / 700);
export const colorAt = (shot, x, y) => shot.at(pixelX(shot, x), pixelY(shot, y));
export const nearColor = (got, want) =>
  got.every((c, i) => Math.abs(c - want[i]) <= colors.tolerance);

// One line per point whose pixel is off.
export function pictureFaults(shot, list) {
  return list
    .filter((p) => !nearColor(colorAt(shot, p.x, p.y), p.color))
    .map((p) => `${p.name} at (${p.x}, ${p.y}): ${colorAt(shot, p.x, p.y)}, expected ${p.color}`);
}

// First and last pixel column of the row at view y near this colour.
export function spanOfColor(shot, y, color) {
  let span = null;
  for (let x = 0; x < shot.width; x++) {
    if (nearColor(shot.at(x, pixelY(shot, y)), color)) {
      span ??= { first: x, last: x };
      span.last = x;
    }
  }
  return span;
}

export function differingPixels(a, b) {
  let count = 0;
  for (let i = 0; i < a.rgb.length; i += 3) {
    if (a.rgb[i] !== b.rgb[i] || a.rgb[i + 1] !== b.rgb[i + 1] || a.rgb[i + 2] !== b.rgb[i + 2]) {
      count++;
    }
  }
  return count;
}

// Chromium's screenshots: 8-bit RGB or RGBA, not interlaced.
function decodePng(png) {
  let at = 8;
  let width = 0;
  let height = 0;
  let channels = 0;
  const data = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error('unexpected PNG layout');
      channels = { 2: 3, 6: 4 }[body[9]];
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; x++) {
      const value = raw[y * (stride + 1) + 1 + x];
      const a = x >= channels ? pixels[y * stride + x - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      const paeth = () => {
        const p = a + b - c;
        const [pa, pb, pc] = [Math.abs(p - a), Math.abs(p - b), Math.abs(p - c)];
        return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      };
      const predictor = [0, a, b, (a + b) >> 1, filter === 4 ? paeth() : 0][filter];
      pixels[y * stride + x] = (value + predictor) & 0xff;
    }
  }
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; i++) {
    pixels.copy(rgb, i * 3, i * channels, i * channels + 3);
  }
  return { width, height, rgb, at: (x, y) => [...rgb.subarray((y * width + x) * 3, (y * width + x) * 3 + 3)] };
}

// Polls until check() gives something truthy, which is returned; null when
// the time is up.
export async function waitFor(check, ms) {
  const end = Date.now() + ms;
  for (;;) {
    const got = await check();
    if (got) return got;
    if (Date.now() > end) return null;
    await sleep(50);
  }
}

// Software WebGL runs the game slowly on a busy machine: waits are generous,
// and no test counts frames.
export const kKeyTimeout = 20000;

// Another tab brought in front of the game's and closed again: the game's
// tab hidden, then back in front.
export async function hideBehindAnotherTab(session, game) {
  const other = await session.browser.newPage();
  await other.bringToFront();
  assert.ok(await waitFor(() => game.page.evaluate(() => document.hidden), kKeyTimeout), 'the tab is not hidden');
  await other.close();
  await game.page.bringToFront();
  assert.ok(await waitFor(() => game.page.evaluate(() => !document.hidden), kKeyTimeout), 'the tab is not back');
}

// The page's message once it shows, as the player reads it: the Play again
// button's text only where the button shows.
export const messageShown = (game) => waitFor(() => game.page.$eval('#message',
  (m) => m.checkVisibility() && m.innerText), 30000);
export const fullscreenElement = (game) => game.page.evaluate(() => document.fullscreenElement?.id ?? null);
// Until the full-screen element is `id` (null: none); null if it never is.
export const fullscreenBecomes = (game, id) => waitFor(async () => (await fullscreenElement(game)) === id, 10000);

// Which browser the tests drive: Debian's headless Chromium (SwiftShader's
// WebGL), or Firefox ESR over WebDriver BiDi in an X server of its own
// (Xvfb, with Mesa's OpenGL: Firefox draws no WebGL without a display).
export const browserName = env.QUARMEL_BROWSER ?? 'chromium';
export const isFirefox = browserName === 'firefox';

// A little taller than the canvas at 900 by 700 with the help line below.
export const kViewport = { width: 900, height: 760 };

// A static server for a site on 127.0.0.1, taken down after the test;
// options: web/serve.mjs's (--header=..., --compress=...).
export async function serve(t, site = env.QUARMEL_WEB_SITE, base = '/games/quarmel-dodge/', options = []) {
  const server = spawn(process.execPath, [join(env.QUARMEL_SOURCE_DIR, 'web/serve.mjs'), site, base, ...options], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  t.after(() => server.kill());
  return new Promise((resolve) => server.stdout.once('data', (d) => resolve(String(d).trim())));
}

// An X server of the test's own, for Firefox, and its display name.
async function startXvfb() {
  const xvfb = spawn('Xvfb', ['-displayfd', '1', '-screen', '0', '1920x1200x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  const display = `:${(await new Promise((resolve) => xvfb.stdout.once('data', resolve))).toString().trim()}`;
  return { xvfb, display };
}

// A fresh browser, closed after the test. webgl: false starts one that
// gives pages no WebGL.
export async function launchBrowser(t, { webgl = true, viewport = kViewport } = {}) {
  const profile = mkdtempSync(join(tmpdir(), `quarmel-${browserName}-`));
  let browser;
  let display = null;
  let xvfb = null;
  // Taken down in this order: the browser, its X server, its profile.
  t.after(async () => {
    await browser?.close();
    xvfb?.kill();
    rmSync(profile, { recursive: true, force: true });
  });
  if (isFirefox) {
    ({ xvfb, display } = await startXvfb());
    browser = await puppeteer.launch({
      browser: 'firefox',
      executablePath: env.FIREFOX,
      headless: false,
      userDataDir: profile,
      env: { ...process.env, DISPLAY: display, MOZ_CRASHREPORTER_DISABLE: '1' },
      defaultViewport: viewport,
      extraPrefsFirefox: {
        'webgl.force-enabled': webgl,
        'webgl.disabled': !webgl,
        'media.autoplay.default': 0,
        'full-screen-api.transition-duration.enter': '0 0',
        'full-screen-api.transition-duration.leave': '0 0',
        'full-screen-api.warning.timeout': 0,
      },
    });
  } else {
    const args = [
      `--user-data-dir=${profile}`,
      '--use-angle=swiftshader',
      '--enable-unsafe-swiftshader',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
      '--disable-quic',
    ];
    if (!webgl) args.push('--disable-webgl');
    // Chromium's sandbox cannot start for root; for anyone else it stays on.
    if (process.getuid() === 0) args.push('--no-sandbox');
    browser = await puppeteer.launch({ executablePath: env.CHROMIUM, headless: true, args, defaultViewport: viewport });
  }
  return { browser, display };
}

// A page of the browser at url, with its requests and uncaught errors
// recorded. hooks: a function run in the page before any of its scripts.
export async function openPage(session, url, { hooks, viewport } = {}) {
  const page = await session.browser.newPage();
  if (viewport) await page.setViewport(viewport);
  const requests = [];
  page.on('request', (request) => requests.push(request.url()));
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  if (hooks) await page.evaluateOnNewDocument(hooks);
  await page.goto(url);
  const game = {
    page,
    url,
    requests,
    errors,
    session,
    title: () => page.title(),
    status: async () => parseStatus(await page.title()),
    // The canvas as the page shows it.
    async picture() {
      const canvas = await page.$('#canvas');
      return decodePng(Buffer.from(await canvas.screenshot({ type: 'png' })));
    },
    // Pictures until one is ready, or the last one.
    async pictureWhen(ready, ms = kKeyTimeout) {
      let shot = null;
      await waitFor(async () => ready((shot = await game.picture())), ms);
      return shot;
    },
    waitForStatus: (check, ms = kKeyTimeout) =>
      waitFor(async () => {
        const now = await game.status();
        return now && check(now) ? now : null;
      }, ms),
    press: (key) => page.keyboard.press(key),
    // Until the game is loaded and waits for its first click or key.
    waitUntilReady: () => waitFor(() => page.evaluate('page.ready'), 60000),
    // The player's first click, on the middle of the canvas, and the first
    // status line.
    async start() {
      if (!(await game.waitUntilReady())) {
        throw new Error(`the game did not load: "${await page.$eval('body', (b) => b.innerText)}"; errors: ${errors}`);
      }
      await page.click('#canvas');
      if (!(await game.waitForStatus(() => true, 60000))) {
        throw new Error(`no status line in the title: "${await page.title()}"; errors: ${errors}`);
      }
    },
  };
  return game;
}

// The site served from base (a subfolder, as on a shared host), opened in a
// fresh browser and started with a click; everything is taken down again
// after the test.
export async function openGame(t, { site = env.QUARMEL_WEB_SITE, base = '/games/quarmel-dodge/', hooks } = {}) {
  const url = await serve(t, site, base);
  const session = await launchBrowser(t);
  const game = await openPage(session, url, { hooks });
  await game.start();
  return game;
}

// A picture and the status it shows: the title of a frame is set before the
// frame is drawn, so the titles before and after bound what it shows.
export async function pictureWithStatus(game) {
  for (let tries = 0; tries < 50; tries++) {
    const before = await game.status();
    const shot = await game.picture();
    // On a slow machine the title can follow the canvas by a frame or more:
    // a hit the picture holds shows in the title a moment later.
    await sleep(250);
    const after = await game.status();
    if (before && after && before.lives === after.lives &&
        String(before.score).length === String(after.score).length) {
      return { shot, status: after };
    }
  }
  return null;
}

// The release .zip unpacked into a fresh folder, removed after the test.
export function unpackedZip(t) {
  const folder = mkdtempSync(join(tmpdir(), 'quarmel-web-zip-'));
  t.after(() => rmSync(folder, { recursive: true, force: true }));
  execFileSync('cmake', ['-E', 'tar', 'xf', env.QUARMEL_WEB_ZIP], { cwd: folder });
  return folder;
}

export const cueSamples = (name) => {
  const wav = readFileSync(join(env.QUARMEL_SOURCE_DIR, 'sounds', name));
  let at = 12;
  while (at < wav.length) {
    const id = wav.toString('latin1', at, at + 4);
    const size = wav.readUInt32LE(at + 4);
    if (id === 'data') {
      const samples = new Int16Array(size / 2);
      for (let i = 0; i < samples.length; i++) samples[i] = wav.readInt16LE(at + 8 + 2 * i);
      return samples;
    }
    at += 8 + size + (size & 1);
  }
  throw new Error(`no data chunk in ${name}`);
};
