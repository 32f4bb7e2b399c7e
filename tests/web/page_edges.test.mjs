// SPDX-License-Identifier: MIT
// The page's edges, as a player meets them: a game loading slowly, clicks
// that are not meant for the game, a host page scrolled away from it, the
// window losing the focus, the browser refusing full screen, the game
// ending there, and a game that cannot make its window.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import {
  fullscreenBecomes, fullscreenElement, kKeyTimeout, launchBrowser, messageShown, openPage, serve, sleep, waitFor,
} from './browser.mjs';

const env = process.env;
// The files the loading line counts; the engine's .js runs from its address.
const kFiles = ['quarmel-dodge.wasm', 'quarmel-dodge.data'];

const keysAwayShown = (frame) => frame.$eval('#away', (e) => e.checkVisibility());
const startCoverText = (game) => game.page.$eval('#start', (c) => c.checkVisibility() && c.innerText);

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
  // The worker an earlier load left would answer for the held-back file.
  await page.setBypassServiceWorker(true);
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
      // A share is shown only of every counted file's size, and once one is,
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
  await t.test('a canvas one pixel wider and as high as before is drawn at its new size', async () => {
    const game = await openPage(session, url);
    await game.start();
    const sizes = () => game.page.evaluate(() => {
      const c = document.getElementById('canvas');
      return { backing: [c.width, c.height], css: [c.clientWidth, c.clientHeight], ratio: devicePixelRatio };
    });
    const drawn = (at) => at.backing[0] === Math.round(at.css[0] * at.ratio) &&
      at.backing[1] === Math.round(at.css[1] * at.ratio);
    const before = await waitFor(async () => { const now = await sizes(); return drawn(now) ? now : null; }, kKeyTimeout);
    assert.ok(before, JSON.stringify(await sizes()));
    // No window resize comes with it, as when the page's layout moves.
    await game.page.evaluate(() => {
      const c = document.getElementById('canvas');
      c.style.width = `${c.clientWidth + 1}px`;
    });
    const after = await waitFor(async () => {
      const now = await sizes();
      return now.css[0] === before.css[0] + 1 && drawn(now) ? now : null;
    }, kKeyTimeout);
    assert.ok(after, `not drawn at its size: ${JSON.stringify(await sizes())}`);
    assert.equal(after.css[1], before.css[1]);
    assert.deepEqual(game.errors, []);
    await game.page.close();
  });

  await t.test('after the browser refuses full screen once, F11 and the button still take it', async () => {
    const game = await openPage(session, url, {
      // As Firefox answers a request outside a gesture.
      hooks: () => {
        const request = Element.prototype.requestFullscreen;
        let refusals = 1;
        Element.prototype.requestFullscreen = function (...options) {
          if (refusals === 0) return request.apply(this, options);
          refusals--;
          setTimeout(() => this.dispatchEvent(new Event('fullscreenerror', { bubbles: true })));
          return Promise.reject(new TypeError('Fullscreen request denied'));
        };
      },
    });
    await game.start();
    await game.press('F11');
    await sleep(1000);
    assert.equal(await fullscreenElement(game), null);
    await game.press('F11');
    assert.equal(await fullscreenBecomes(game, 'canvas'), true,
      'F11 after a refusal did not take full screen');
    await game.press('F11');
    assert.equal(await fullscreenBecomes(game, null), true);
    await game.page.click('#fullscreen');
    assert.equal(await fullscreenBecomes(game, 'canvas'), true,
      'the button after a refusal did not take full screen');
    assert.ok(await game.status(), 'the game went on');
    assert.deepEqual(game.errors, []);
    await game.page.close();
  });

  await t.test('a game that cannot make its window is explained as one that cannot draw', async () => {
    const game = await openPage(session, url, {
      // A video driver of SDL's that has no OpenGL: the window is refused.
      hooks: () => {
        let module;
        Object.defineProperty(window, 'Module', {
          configurable: true,
          get: () => module,
          // The page makes a new Module for each run, and clears it first.
          set: (value) => {
            module = value;
            module?.preRun.push(() => { module.ENV.SDL_VIDEO_DRIVER = 'dummy'; });
          },
        });
      },
    });
    assert.ok(await game.waitUntilReady(), 'the game did not load');
    await game.page.click('#canvas');
    const said = await messageShown(game);
    assert.match(said, /This browser cannot draw the game/);
    assert.match(said, /SDL_CreateWindow failed/);
    assert.equal(await game.title(), 'Quarmel Dodge');
    assert.deepEqual(game.errors, []);
    await game.page.close();
  });

  await t.test('Escape in full screen ends the game out of full screen, the page saying so', async () => {
    const game = await openPage(session, url);
    await game.start();
    await game.press('F11');
    assert.equal(await fullscreenBecomes(game, 'canvas'), true);
    await game.press('Escape');
    const said = await messageShown(game);
    const at = await game.page.evaluate(() => document.fullscreenElement?.id ?? null);
    console.log(`ended: "${said}", full screen: ${at}, errors: ${JSON.stringify(game.errors)}`);
    assert.match(said, /ended/);
    assert.equal(at, null, 'left in a black full screen');
    await sleep(500);
    assert.deepEqual(game.errors, []);
    await game.page.close();
  });

  await t.test('a game ended in a full screen the browser still holds leaves it before its window goes', async () => {
    // The browser's own Escape leaves full screen before the game hears
    // it; the page's own key does not, as a page button's would not. SDL
    // sizes the canvas to nothing as its window goes, so the size seen at
    // the change tells whether the window was still there to hear it.
    const game = await openPage(session, url, {
      hooks: () => {
        window.fullscreenChanges = [];
        window.addEventListener('fullscreenchange', () => window.fullscreenChanges.push({
          element: document.fullscreenElement?.id ?? null,
          width: document.getElementById('canvas').width,
        }), { capture: true });
      },
    });
    await game.start();
    await game.press('F11');
    assert.equal(await fullscreenBecomes(game, 'canvas'), true);
    await game.page.evaluate(() => {
      for (const type of ['keydown', 'keyup']) {
        document.getElementById('canvas').dispatchEvent(
          new KeyboardEvent(type, { key: 'Escape', code: 'Escape', keyCode: 27, bubbles: true }));
      }
    });
    assert.match(await messageShown(game), /ended/);
    assert.equal(await fullscreenElement(game), null, 'left in a black full screen');
    const changes = await game.page.evaluate(() => window.fullscreenChanges);
    assert.deepEqual(changes.map((change) => change.element), ['canvas', null]);
    assert.ok(changes[1].width > 0, `full screen was left only once the window had gone: ${JSON.stringify(changes)}`);
    await sleep(500);
    assert.deepEqual(game.errors, []);
    await game.page.close();
  });

  await t.test('another window taking the focus shows the band, and its return takes it away', async () => {
    const game = await openPage(session, url);
    await game.start();
    assert.equal(await keysAwayShown(game.page), false);
    // A headless browser's window never loses the system's focus: the
    // window's blur is sent as the browser sends it, the document no longer
    // focused, and the canvas, still the document's focus, told nothing.
    await game.page.evaluate(() => {
      Object.defineProperty(document, 'hasFocus', { configurable: true, value: () => false });
      window.dispatchEvent(new FocusEvent('blur'));
    });
    assert.ok(await waitFor(() => keysAwayShown(game.page), kKeyTimeout), 'no band with the focus elsewhere');
    await game.page.evaluate(() => {
      delete document.hasFocus;
      window.dispatchEvent(new FocusEvent('focus'));
    });
    assert.ok(await waitFor(async () => !(await keysAwayShown(game.page)), kKeyTimeout), 'the band stays');
    assert.deepEqual(game.errors, []);
    await game.page.close();
  });

  await t.test('on a host page scrolled to show half the game, clicks on it scroll nothing', async (tt) => {
    const host = await openPage(session, await scrollingHost(tt, url), { viewport: { width: 1000, height: 600 } });
    const frame = await waitFor(() => host.page.frames().find((f) => f.url() === url), 30000);
    assert.ok(frame, 'no frame');
    assert.ok(await waitFor(() => frame.evaluate('page.ready'), 60000), 'the game did not load in the frame');
    // The frame's top 200 pixels above the view.
    await host.page.evaluate(() => window.scrollTo(0, 500));
    const scrolled = () => host.page.evaluate(() => [scrollX, scrollY]);
    assert.deepEqual(await scrolled(), [0, 500]);
    const canvasAt = await frame.evaluate(() => {
      const r = document.getElementById('canvas').getBoundingClientRect();
      return [r.left + r.width / 2, r.bottom - 100];
    });
    const frameTop = await host.page.$eval('iframe', (f) => f.getBoundingClientRect().top);
    const onCanvas = [canvasAt[0], frameTop + canvasAt[1]];
    assert.ok(onCanvas[1] > 0 && onCanvas[1] < 600, JSON.stringify(onCanvas));
    // The first click starts the game; one on the site's text takes the
    // keys away; one on the canvas gives them back.
    await host.page.mouse.click(...onCanvas);
    assert.ok(await waitFor(() => frame.evaluate(() => document.title !== 'Quarmel Dodge'), kKeyTimeout),
      'the game did not start');
    assert.deepEqual(await scrolled(), [0, 500], 'the first click scrolled the host');
    const below = await host.page.$eval('#below', (p) => { const r = p.getBoundingClientRect(); return [r.left + 20, r.top + 10]; });
    await host.page.mouse.click(...below);
    assert.ok(await waitFor(() => keysAwayShown(frame), kKeyTimeout), 'the keys did not go away');
    await host.page.mouse.click(...onCanvas);
    assert.ok(await waitFor(async () => !(await keysAwayShown(frame)), kKeyTimeout), 'the keys did not come back');
    assert.deepEqual(await scrolled(), [0, 500], 'the click that gave the keys back scrolled the host');
    assert.deepEqual(await frame.evaluate(() => [scrollX, scrollY]), [0, 0]);
    assert.deepEqual(host.errors, []);
    await host.page.close();
  });
});
