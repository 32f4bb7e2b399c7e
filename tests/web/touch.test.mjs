// SPDX-License-Identifier: MIT
// Touch and gamepads in the page. Touch is the browser's own: Chromium's
// touch emulation (DevTools' Input.dispatchTouchEvent), Firefox's WebDriver
// BiDi touch actions. A pad is a stand-in for navigator.getGamepads with its
// connect events, as a browser gives them to SDL's web back-end.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  colors, isFirefox, kKeyTimeout, keyHelp, launchBrowser, mutedFlag, openPage, serve, sleep, spanOfColor,
  waitFor,
} from './browser.mjs';

const canvasBox = (game) => game.page.$eval('#canvas', (c) => {
  const r = c.getBoundingClientRect();
  return { left: r.left, top: r.top, width: r.width, height: r.height };
});

// The figure's middle in view units, or null while it is not seen.
async function figureAt(game) {
  const shot = await game.picture();
  const span = spanOfColor(shot, 637.5, colors.bodyBlue);
  return span && ((span.first + span.last + 1) / 2) * (900 / shot.width);
}

// Until the figure has walked `units` from where it was; null if it never does.
const walked = (game, from, direction, units = 40) => waitFor(async () => {
  const now = await figureAt(game);
  return now !== null && (now - from) * direction >= units ? now : null;
}, kKeyTimeout);

// Where the figure stands over most of a second, from once the game has
// played a fifth of a second more (a slow machine's game may not yet have
// seen the change asked of it); null if it moved.
async function standing(game) {
  const score = (await game.status())?.score ?? 0;
  await game.waitForStatus((s) => s.score >= score + 2);
  const first = await waitFor(() => figureAt(game), kKeyTimeout);
  await sleep(700);
  const later = await figureAt(game);
  return first !== null && later !== null && Math.abs(later - first) <= 1 ? later : null;
}

const freshStatus = (game) => game.waitForStatus((s) => s.score < 10 && s.balls === 1);

// What scrolls or zooms the page: nothing may.
const moved = (game) => game.page.evaluate(() => {
  const root = document.scrollingElement;
  return [root.scrollWidth - root.clientWidth, root.scrollHeight - root.clientHeight, scrollX, scrollY,
    visualViewport.scale - 1, visualViewport.offsetLeft, visualViewport.offsetTop].filter((v) => v !== 0);
});

// Every box of the page's controls lies in view.
const controlsInView = (game) => game.page.evaluate(() => {
  const out = [];
  for (const id of ['stage', 'new-game', 'mute', 'fullscreen']) {
    const r = document.getElementById(id).getBoundingClientRect();
    if (r.width === 0 || r.left < 0 || r.top < 0 || r.right > innerWidth + 0.5 || r.bottom > innerHeight + 0.5) {
      out.push(`${id} at ${r.left},${r.top} to ${r.right},${r.bottom} in ${innerWidth} by ${innerHeight}`);
    }
  }
  return out;
});

const shown = (game, id) => game.page.$eval(`#${id}`, (e) => e.checkVisibility());

// A pad of the standard mapping, plugged in and moved from the test.
function gamepadStandIn() {
  const pads = [];
  Object.defineProperty(Navigator.prototype, 'getGamepads', { configurable: true, value: () => pads.slice() });
  const announce = (type, pad) => {
    const event = new Event(type);
    Object.defineProperty(event, 'gamepad', { value: pad });
    window.dispatchEvent(event);
  };
  window.testPad = {
    plug(index) {
      pads[index] = {
        id: 'Test pad (STANDARD GAMEPAD)', index, connected: true, mapping: 'standard',
        timestamp: performance.now(), axes: [0, 0, 0, 0],
        buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
      };
      announce('gamepadconnected', pads[index]);
    },
    set(index, { axis, button, down }) {
      const pad = pads[index];
      if (axis !== undefined) pad.axes[0] = axis;
      if (button !== undefined) pad.buttons[button] = { pressed: down, touched: down, value: down ? 1 : 0 };
      pad.timestamp = performance.now();
    },
    unplug(index) {
      const pad = pads[index];
      pad.connected = false;
      pads[index] = null;
      announce('gamepaddisconnected', pad);
    },
  };
}
// The standard mapping's buttons.
const kStart = 9;
const kBack = 8;
const kDpadLeft = 14;
const kDpadRight = 15;

test('touch and a gamepad in the page', async (t) => {
  const url = await serve(t);
  const session = await launchBrowser(t);

  await t.test('a desktop page shows no touch controls and looks as it did without them', async () => {
    const game = await openPage(session, url);
    await game.start();
    assert.equal(await shown(game, 'touch-help'), false);
    assert.equal(await shown(game, 'touch-only'), false);
    assert.equal(await game.page.evaluate(() => document.documentElement.className), '');
    // The help line's band of the page, as pixels.
    const helpBand = async () => game.page.screenshot({ type: 'png', clip: await game.page.$eval('#help', (h) => {
      const r = h.getBoundingClientRect();
      return { x: 0, y: r.top, width: innerWidth, height: r.height };
    }) });
    const withThem = await helpBand();
    const helpBox = await game.page.$eval('#help', (h) => JSON.stringify(h.getBoundingClientRect()));
    // The page without any of it: the touch block and its style sheet gone.
    await game.page.evaluate(() => {
      document.getElementById('touch-help').remove();
      document.querySelector('link[href="touch.css"]').remove();
    });
    assert.equal(await game.page.$eval('#help', (h) => JSON.stringify(h.getBoundingClientRect())), helpBox);
    const without = await helpBand();
    assert.ok(withThem.equals(without), 'the help line looks different with the touch controls hidden in it');
    assert.deepEqual(game.errors, []);
    await game.page.close();
  });

  await t.test('at a phone\'s size, upright and sideways, touch walks, stands, lifts, starts a new game and mutes', async () => {
    // Chromium is told it has touch; Firefox is not, and shows the controls
    // from the first touch.
    const phone = { width: 390, height: 844, ...(isFirefox ? {} : { hasTouch: true, isMobile: true }) };
    const game = await openPage(session, url, { viewport: phone });
    assert.ok(await game.waitUntilReady(), 'the game did not load');
    const box = await canvasBox(game);
    const at = (share) => [box.left + box.width * share, box.top + box.height * 0.6];
    // A drag and a pinch over the game, its cover or its canvas, move the
    // page no more than the game.
    const pinch = async () => {
      const one = await game.page.touchscreen.touchStart(...at(0.4));
      const two = await game.page.touchscreen.touchStart(...at(0.6));
      for (let step = 1; step <= 5; step++) {
        await one.move(at(0.4 - step * 0.07)[0], at(0.4)[1] - step * 20);
        await two.move(at(0.6 + step * 0.07)[0], at(0.6)[1] + step * 20);
      }
      await one.end();
      await two.end();
      assert.deepEqual(await moved(game), []);
    };
    await pinch();
    await game.page.touchscreen.tap(...at(0.5));
    assert.ok(await game.waitForStatus(() => true, 60000), `a tap did not start the game: ${await game.title()}`);
    assert.ok(await waitFor(() => shown(game, 'touch-help'), kKeyTimeout), 'no touch controls');
    const help = await game.page.$eval('#help', (h) => h.textContent.replace(/\s+/g, ' '));
    assert.match(help, /hold the left or the right half of the game/);
    assert.match(help, /New game Mute/);
    assert.deepEqual(await controlsInView(game), []);

    await game.page.tap('#new-game');
    assert.ok(await freshStatus(game), `New game: ${await game.title()}`);
    const from = await waitFor(() => figureAt(game), kKeyTimeout);
    assert.ok(from !== null, 'the figure is not in view');
    const left = await game.page.touchscreen.touchStart(...at(0.15));
    assert.ok(await walked(game, from, -1), 'holding the left half did not walk the figure left');
    const right = await game.page.touchscreen.touchStart(...at(0.85));
    assert.ok(await standing(game), 'holding both halves did not stand the figure still');
    await left.end();
    const before = await figureAt(game);
    assert.ok(await walked(game, before, 1, 20), 'the right half alone did not walk it right');
    await right.end();
    assert.ok(await standing(game), 'lifting did not stop the figure');
    await pinch();
    await game.page.tap('#mute');
    assert.ok(await game.waitForStatus((s) => s.rest === keyHelp + mutedFlag), `Mute: ${await game.title()}`);
    await game.page.tap('#mute');
    assert.ok(await game.waitForStatus((s) => s.rest === keyHelp), `Mute again: ${await game.title()}`);
    // Keys work beside touch.
    await game.press('KeyM');
    assert.ok(await game.waitForStatus((s) => s.rest === keyHelp + mutedFlag), `M: ${await game.title()}`);
    await game.press('KeyM');

    await game.page.setViewport({ ...phone, width: phone.height, height: phone.width });
    assert.ok(await waitFor(async () => (await controlsInView(game)).length === 0 &&
      (await game.page.evaluate(() => innerWidth)) === phone.height, kKeyTimeout),
      `sideways: ${await controlsInView(game)}`);
    await game.page.tap('#new-game');
    assert.ok(await freshStatus(game), `New game sideways: ${await game.title()}`);
    const sideways = await canvasBox(game);
    const from2 = await waitFor(() => figureAt(game), kKeyTimeout);
    const hold = await game.page.touchscreen.touchStart(sideways.left + sideways.width * 0.9,
      sideways.top + sideways.height * 0.5);
    assert.ok(await walked(game, from2, 1), 'holding the right half sideways did not walk the figure');
    await hold.end();
    assert.deepEqual(await moved(game), []);
    assert.deepEqual(game.errors, []);
    await game.page.close();
  });

  await t.test('a gamepad: the D-pad, the stick from its first move, Start, Back, and a pull-out while held', async () => {
    const game = await openPage(session, url, { hooks: gamepadStandIn });
    await game.start();
    const pad = (call, ...args) => game.page.evaluate((c, a) => window.testPad[c](...a), call, args);
    await pad('plug', 0);
    await pad('set', 0, { button: kStart, down: true });
    assert.ok(await freshStatus(game), `Start: ${await game.title()}`);
    await pad('set', 0, { button: kStart, down: false });
    const from = await waitFor(() => figureAt(game), kKeyTimeout);
    await pad('set', 0, { button: kDpadRight, down: true });
    assert.ok(await walked(game, from, 1), 'the D-pad did not walk the figure right');
    await pad('set', 0, { button: kDpadRight, down: false });
    const still = await standing(game);
    assert.ok(still, 'the figure walked on after the D-pad was let go');
    // The stick's very first move on this pad.
    await pad('set', 0, { axis: -1 });
    assert.ok(await walked(game, still, -1), 'the stick\'s first move did not walk the figure left');
    await pad('set', 0, { axis: 0 });
    assert.ok(await standing(game), 'the figure walked on after the stick came back');

    await pad('set', 0, { button: kBack, down: true });
    assert.ok(await game.waitForStatus((s) => s.rest === keyHelp + mutedFlag), `Back: ${await game.title()}`);
    await pad('set', 0, { button: kBack, down: false });

    await pad('set', 0, { button: kDpadLeft, down: true });
    const now = await figureAt(game);
    assert.ok(await walked(game, now, -1, 20), 'the D-pad did not walk the figure left');
    await pad('unplug', 0);
    assert.ok(await standing(game), 'the figure walked on after its pad was pulled out');
    assert.deepEqual(game.errors, []);
    await game.page.close();
  });
});
