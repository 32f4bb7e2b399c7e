// SPDX-License-Identifier: MIT
// The release .zip unpacked into a subfolder of a static host: the page, its
// requests, the status line and the picture at the X11 tests' points.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import {
  colorAt, colors, keyHelp, kKeyTimeout, mutedFlag, nearColor, openGame, parseStatus, pictureFaults,
  pictureWithStatus, points, spanOfColor, statusLine, unpackedZip, waitFor,
} from './browser.mjs';

// The first ball comes near the figure only after some five seconds of play.
const kLatestScoreForAClearFigure = 40;

test('the unpacked .zip plays from a subfolder, asking nothing of any other place', async (t) => {
  const site = unpackedZip(t);
  assert.deepEqual(readdirSync(site).sort(), ['EMSCRIPTEN-LICENSE.txt', 'LICENSE.txt', 'SDL3-LICENSE.txt',
    'icon-256.png', 'icon-512.png', 'icon.png', 'index.html', 'manifest.webmanifest', 'page.css', 'page.js',
    'preview.png', 'quarmel-dodge.data', 'quarmel-dodge.data.br', 'quarmel-dodge.data.gz', 'quarmel-dodge.js',
    'quarmel-dodge.js.br', 'quarmel-dodge.js.gz', 'quarmel-dodge.wasm', 'quarmel-dodge.wasm.br',
    'quarmel-dodge.wasm.gz', 'sw.js', 'touch.css', 'touch.js']);
  // The notices of all that is linked into the .wasm and .js: SDL3's whole
  // copyright with the licences it names, and emscripten's runtime.
  const notices = {
    'SDL3-LICENSE.txt': ['This notice may not be removed or altered', 'Adrien Descamps',
      'Sun Microsystems', 'Erik Corry', 'Files: sdl3/src/hidapi/*', 'Apache License',
      'CC0 1.0 Universal'],
    'EMSCRIPTEN-LICENSE.txt': ['The Emscripten Authors', 'system/lib/libc/musl/*', 'Rich Felker',
      'system/lib/libcxx/*', 'system/lib/libcxxabi/*', 'system/lib/compiler-rt/*',
      'Apache License', 'LLVM Exceptions',
      // musl's own notice, which its licence asks to be kept with every copy.
      'musl as a whole is licensed under the following standard MIT license', 'Rich Felker, et al.'],
  };
  for (const [name, texts] of Object.entries(notices)) {
    const text = readFileSync(join(site, name), 'utf8');
    for (const want of texts) assert.ok(text.includes(want), `${name} lacks "${want}"`);
  }
  const base = '/some host/games/quarmel-dodge/';
  const game = await openGame(t, { site, base });
  // The page's icon is asked for when the browser gets round to it.
  for (const name of ['quarmel-dodge.js', 'quarmel-dodge.wasm', 'quarmel-dodge.data', 'icon.png']) {
    const asked = await waitFor(() => game.requests.includes(encodeURI(game.url + name)), kKeyTimeout);
    assert.ok(asked, `${name} was not loaded`);
  }
  const origin = new URL(game.url).origin;
  const outside = game.requests.filter((url) => !url.startsWith(origin + encodeURI(base)));
  assert.deepEqual(outside, []);
  assert.doesNotMatch(readFileSync(join(site, 'index.html'), 'utf8'), /(src|href)="(\/|[a-z]+:)/);

  // The line under the canvas: keys and licences, which load from the site.
  const help = await game.page.$eval('#help', (p) => p.textContent.replace(/\s+/g, ' '));
  for (const word of ['A/D', 'M mute', 'R new game', 'Escape', 'F11', 'Full screen', 'MIT licence', 'SDL3',
    'emscripten']) {
    assert.ok(help.includes(word), `"${word}" is not in the help line: ${help}`);
  }
  for (const name of ['LICENSE.txt', 'SDL3-LICENSE.txt', 'EMSCRIPTEN-LICENSE.txt']) {
    const response = await game.page.evaluate(async (url) => (await fetch(url)).status, name);
    assert.equal(response, 200, name);
  }
  assert.deepEqual(game.errors, []);
});

test('the canvas shows the arena, hearts, score, figure and mute tag where the desktop does', async (t) => {
  const game = await openGame(t);
  assert.deepEqual(await game.page.$eval('#canvas', (c) => [c.width, c.height, c.clientWidth,
    c.clientHeight, document.activeElement === c]), [900, 700, 900, 700, true]);

  // One title, read once: the game moves on between two reads.
  const firstTitle = await game.title();
  const first = parseStatus(firstTitle);
  assert.equal(firstTitle, statusLine(first.score, 3, first.balls, keyHelp));
  const later = await game.waitForStatus((s) => s.score > first.score);
  assert.ok(later, 'the score does not grow');

  // A slow browser may take its picture late in the game's own time, when a
  // ball may cover the figure: then the game is restarted and the picture
  // taken again, a bounded number of times.
  let start = await pictureWithStatus(game);
  for (let tries = 0; tries < 3 && start && start.status.score > kLatestScoreForAClearFigure; tries++) {
    await game.press('KeyR');
    assert.ok(await game.waitForStatus((s) => s.score < 10 && s.balls === 1), await game.title());
    start = await pictureWithStatus(game);
  }
  assert.ok(start, 'no picture with a steady status');
  assert.equal(start.shot.width, 900);
  assert.equal(start.shot.height, 700);
  assert.ok(start.status.score <= kLatestScoreForAClearFigure,
    `the picture came too late to be sure of the figure (score ${start.status.score})`);
  const startPoints = [...points('arena'), ...points('hearts', 3), ...points('score', start.status.score),
    ...points('figure', 433), ...points('mute', 0)];
  assert.deepEqual(pictureFaults(start.shot, startPoints), []);
  // The body's edges, 441..459 in view units.
  const body = spanOfColor(start.shot, 637.5, colors.bodyBlue);
  assert.ok(body, 'no body');
  assert.ok(Math.abs(body.first - 441) <= 1 && Math.abs(body.last + 1 - 459) <= 1,
    `body from ${body.first} to ${body.last}`);

  // Arrows and letters go to the game, and the page, a little taller than
  // the window, does not scroll.
  await game.press('ArrowDown');
  await game.press('KeyM');
  assert.ok(await game.waitForStatus((s) => s.rest === keyHelp + mutedFlag), await game.title());
  // The game plays on meanwhile, and on a slow machine a ball may have hit
  // by now: then R starts a new game, which keeps the mute, and the picture
  // is taken again, a bounded number of times.
  const mutedPicture = () => waitFor(async () => {
    const seen = await pictureWithStatus(game);
    return seen && nearColor(colorAt(seen.shot, 19, 19), colors.mutePink) ? seen : null;
  }, kKeyTimeout);
  let muted = await mutedPicture();
  for (let tries = 0; tries < 3 && muted && muted.status.lives !== 3; tries++) {
    await game.press('KeyR');
    assert.ok(await game.waitForStatus((s) => s.score < 10 && s.balls === 1 && s.lives === 3 &&
      s.rest === keyHelp + mutedFlag), await game.title());
    muted = await mutedPicture();
  }
  assert.ok(muted, 'no picture with the mute tag and a steady status');
  assert.equal(muted.status.lives, 3, 'a ball hit before every picture');
  assert.deepEqual(pictureFaults(muted.shot, [...points('mute', 1), ...points('hearts', 3),
    ...points('arena')]), []);
  await game.press('KeyM');
  assert.ok(await game.waitForStatus((s) => s.rest === keyHelp), await game.title());
  const unmuted = await game.pictureWhen((shot) => !nearColor(colorAt(shot, 19, 19), colors.mutePink));
  assert.deepEqual(pictureFaults(unmuted, points('mute', 0)), []);
  assert.equal(await game.page.evaluate(() => window.scrollY), 0);
  assert.deepEqual(game.errors, []);
});

// The shield around the figure blinks with it for a moment after a hit; the
// ball knocked away may cover some of its outline in one picture, never in
// all of them.
const showsShield = (shot) => [417.5, 418.5, 419.5, 420.5, 421.5, 422.5, 423.5, 424.5, 425.5]
  .some((x) => nearColor(colorAt(shot, x, 631.5), colors.shieldBlue));

test('after a hit the shield\'s outline is the desktop\'s: 2 units across at its top, bottom and sides', async (t) => {
  const game = await openGame(t);
  const shield = points('shield', 433);
  const whole = (shot) => showsShield(shot) && pictureFaults(shot, shield).length === 0;
  // A slow machine's pictures may all miss the shield's moment after one
  // hit: then the next hit is waited for, once.
  let shielded = null;
  for (let lives = 3; lives > 1 && !(shielded && whole(shielded)); lives--) {
    assert.ok(await game.waitForStatus((s) => s.lives < lives, 120000), await game.title());
    shielded = await game.pictureWhen(whole, 5000);
  }
  assert.deepEqual(pictureFaults(shielded, shield), []);
  assert.deepEqual(game.errors, []);
});
