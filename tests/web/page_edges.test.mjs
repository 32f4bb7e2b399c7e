// SPDX-License-Identifier: MIT
// The page's edges, as a player meets them: a game loading slowly, clicks
// that are not meant for the game, a host page scrolled away from it, the
// window losing the focus, the browser refusing full screen, the game
// ending there, and a game that cannot make its window.
import assert from 'node:assert/strict';
import { mkdtempSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import { kKeyTimeout, launchBrowser, openPage, serve, sleep, waitFor } from './browser.mjs';

const env = process.env;
const kFiles = ['quarmel-dodge.js', 'quarmel-dodge.wasm', 'quarmel-dodge.data'];

const fullscreenElement = (game) => game.page.evaluate(() => document.fullscreenElement?.id ?? null);
const keysAwayShown = (frame) => frame.$eval('#away', (e) => e.checkVisibility());
const startCoverText = (game) => game.page.$eval('#start', (c) => c.checkVisibility() && c.innerText);
const messageShown = (game) => waitFor(() => game.page.$eval('#message',
  (m) => m.checkVisibility() && m.textContent), 30000);

// Every text the progress line shows, from the page's start.
function recordProgress() {
  window.progressSeen = [];
  new MutationObserver(() => {
    const line = document.getElementById('progress')?.textContent;
    if (line !== undefined && line !== window.progressSeen.at(-1)) window.progressSeen.push(line);
  }).observe(document, { subtree: true, childList: true, characterData: true });
}

// A page whose .wasm the server sends only once release() is called, its
// other files at a modest line's pace; the progress line's texts recorded.
async function openHeldBack(session, url) {
  const page = await session.browser.newPage();
  let release;
  const released = new Promise((resolve) => { release = resolve; });
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    if (request.url().endsWith('.wasm')) {
      released.then(() => request.continue());
    } else {
      request.continue();
    }
  });
  const cdp = await page.createCDPSession();
  await cdp.send('Network.emulateNetworkConditions', {
    offline: false, latency: 20, downloadThroughput: 400000, uploadThroughput: 400000,
  });
  await page.evaluateOnNewDocument(recordProgress);
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(url);
  return { page, errors, release, title: () => page.title() };
}

// A host page of another site that scrolls: some of its own text, the game
// in a 900 by 700 frame, its text again, and room below.
async function scrollingHost(t, url) {
  const site = mkdtempSync(join(tmpdir(), 'quarmel-web-host-'));
  t.after(() => rmSync(site, { recursive: true, force: true }));
  writeFileSync(join(site, 'index.html'), `<!doctype html><body style="margin:0">
    <div style="height:300px">The site's own text, above.</div>
    <iframe src="${url}" width="900" height="700" style="border:0;display:block"></iframe>
    <p id="below" style="margin:0;height:40px">The site's own text, below.</p>
    <div style="height:1500px"></div></body>`);
  return serve(t, site, '/');
}

test('the page at its edges', async (t) => {
  const url = await serve(t);
  const session = await launchBrowser(t);

  await t.test('a click or key while it loads starts the game once it is loaded, and the loading line counts every file', async () => {
    const sizes = kFiles.reduce((sum, name) => sum + statSync(join(env.QUARMEL_WEB_SITE, name)).size, 0);
    const kB = (bytes) => Math.round(bytes / 1000).toLocaleString('en');
    for (const gesture of ['key', 'click']) {
      const game = await openHeldBack(session, url);
      // The files other than the .wasm on their way.
      assert.ok(await waitFor(() => game.page.evaluate(() => window.progressSeen.some((l) => /[1-9]\d* kB/.test(l))),
        kKeyTimeout), 'no loading line');
      if (gesture === 'key') {
        await game.page.keyboard.press('KeyX');
      } else {
        await game.page.mouse.click(450, 350);
      }
      assert.match(await startCoverText(game), /Starting as soon as it is loaded/, gesture);
      await sleep(500);
      assert.equal(await game.title(), 'Quarmel Dodge', `${gesture}: started before it was loaded`);
      game.release();
      // Nothing more from the player.
      const started = await waitFor(async () => (await game.title()) !== 'Quarmel Dodge', 60000);
      assert.ok(started, `${gesture} while loading did not start the game: "${await startCoverText(game)}"`);
      assert.equal(await game.page.evaluate(() => document.activeElement.id), 'canvas');
      // A share is shown only of all three files' sizes, and once one is,
      // it only grows.
      const lines = await game.page.evaluate(() => window.progressSeen.filter((l) => l !== ''));
      const first = lines.findIndex((l) => l.includes('%'));
      assert.ok(first > 0, `no bare kB line before the share, or no share: ${JSON.stringify(lines)}`);
      let last = -1;
      for (const line of lines.slice(first)) {
        const match = /^Loading the game: (\d+)% \(([\d,]+) of ([\d,]+) kB\)$/.exec(line);
        assert.ok(match, `after a share, "${line}": ${JSON.stringify(lines)}`);
        assert.equal(match[3], kB(sizes), `a share of less than every file: ${line}`);
        assert.ok(+match[1] >= last, `the share fell back: ${JSON.stringify(lines)}`);
        last = +match[1];
      }
      assert.deepEqual(game.errors, []);
      await game.page.close();
    }
  });

  await t.test('a click on a licence link, also a middle- or Ctrl-click, starts no game', async () => {
    const game = await openPage(session, url);
    assert.ok(await game.waitUntilReady(), 'the game did not load');
    const links = await game.page.$$('#help a');
    assert.equal(links.length, 3);
    for (const link of links) {
      await link.click({ button: 'middle' });
      await game.page.keyboard.down('Control');
      await link.click();
      await game.page.keyboard.up('Control');
    }
    await sleep(1000);
    // The licences opened beside it, each in a tab of its own.
    for (const other of await session.browser.pages()) {
      if (other !== game.page && other.url().endsWith('.txt')) await other.close();
    }
    assert.equal(await game.title(), 'Quarmel Dodge', 'a click on a link started the game');
    assert.match(await startCoverText(game), /Click or press a key to play/);
    assert.equal(game.page.url(), url);
    await game.page.click('#canvas');
    assert.ok(await game.waitForStatus(() => true), 'the canvas did not start the game after the links');
    assert.deepEqual(game.errors, []);
    await game.page.close();
  });
});
