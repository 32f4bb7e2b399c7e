// SPDX-License-Identifier: MIT
// The page around the game, as a player on a game site meets it, in one
// browser for many cases: it fits the window and an embed, draws at the
// display's pixels, starts on the first click or key, keeps its keys
// honest, says plainly when it cannot play, and takes the canvas to full
// screen by F11 and by its button, the game's own F11 either way.
import assert from 'node:assert/strict';
import { mkdtempSync, readdirSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import {
  colorAt, colors, fullscreenBecomes, fullscreenElement, hideBehindAnotherTab, isFirefox, keyHelp, kKeyTimeout, launchBrowser,
  messageShown, mutedFlag, openPage, pictureFaults, points, serve, sleep, spanOfColor, waitFor,
} from './browser.mjs';

const env = process.env;

// Where the stage (canvas), the help line and the page's scrolling stand.
const layout = (game) => game.page.evaluate(() => {
  const box = (id) => {
    const r = document.getElementById(id).getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
  };
  const root = document.scrollingElement;
  const canvas = document.getElementById('canvas');
  return {
    stage: box('stage'), help: box('help'), width: innerWidth, height: innerHeight,
    scroll: [root.scrollWidth - root.clientWidth, root.scrollHeight - root.clientHeight, scrollX, scrollY],
    backing: [canvas.width, canvas.height], css: [canvas.clientWidth, canvas.clientHeight],
    ratio: devicePixelRatio,
  };
});

// The stage is the largest 9:7 box that fits beside the help line, in view.
function fitFaults(at) {
  const faults = [];
  const { stage, help, width, height } = at;
  if (stage.left < 0 || stage.top < 0 || stage.right > width + 0.5) faults.push('the canvas sticks out');
  if (help.top < stage.bottom - 0.5 || help.bottom > height + 0.5) faults.push('the help line is out of view');
  if (Math.abs(stage.width * 7 - stage.height * 9) > 9) faults.push(`not 9:7: ${stage.width} by ${stage.height}`);
  // Whole pixels: up to a pixel or two of the fraction is left over.
  if (stage.width < width - 2 && stage.height + help.height < height - 2) faults.push('room is left on both sides');
  if (at.scroll.some((s) => s > 0)) faults.push(`the page scrolls: ${at.scroll}`);
  return faults;
}

const drawnAtPixels = (at) =>
  at.backing[0] === Math.round(at.css[0] * at.ratio) && at.backing[1] === Math.round(at.css[1] * at.ratio);

const bodyMiddle = async (game) => {
  const span = spanOfColor(await game.picture(), 637.5, colors.bodyBlue);
  return span && ((span.first + span.last + 1) / 2) * (900 / (await layout(game)).css[0]);
};

// Where the figure is once it shows: it blinks for a moment after a hit,
// which a slow browser's long game may have brought.
const figureAt = (game) => waitFor(() => bodyMiddle(game), kKeyTimeout);

// Until the figure has walked `units` from where it was; null if it never does.
async function walked(game, from, direction, units = 40) {
  return waitFor(async () => {
    const now = await bodyMiddle(game);
    return now !== null && (now - from) * direction >= units ? now : null;
  }, kKeyTimeout);
}

// A fresh game with the figure in view, whatever a slow browser let happen.
async function freshGame(game) {
  await game.press('KeyR');
  assert.ok(await game.waitForStatus((s) => s.score < 10 && s.balls === 1), await game.title());
  const at = await figureAt(game);
  assert.ok(at !== null, 'the figure is not in view');
  return at;
}

// A key as a keyboard of another layout gives it: `code` the key's place,
// `key` what the layout prints on it. Chromium takes the pair as it is
// (DevTools' key events); Firefox's input through WebDriver knows only the US
// layout, so there the X server of its own is given the layout (setxkbmap)
// and the key typed into it by its letter (xdotool), as a player's keyboard
// would.
async function layoutKeys(game, xkbLayout) {
  if (isFirefox) {
    const { execFileSync } = await import('node:child_process');
    const x = { env: { ...process.env, DISPLAY: game.session.display } };
    execFileSync('setxkbmap', xkbLayout.split(' '), x);
    const keysym = (key) => ({ ',': 'comma', ';': 'semicolon' }[key] ?? key);
    const xdotool = (what, key) => execFileSync('xdotool', [what, '--clearmodifiers', keysym(key)], x);
    return {
      down: ({ key }) => xdotool('keydown', key),
      up: ({ key }) => xdotool('keyup', key),
      press: ({ key }) => xdotool('key', key),
      done: () => execFileSync('setxkbmap', ['us'], x),
    };
  }
  const cdp = await game.page.createCDPSession();
  const send = (type, { code, key }) => cdp.send('Input.dispatchKeyEvent', {
    type, code, key, ...(type === 'keyDown' ? { text: key } : {}),
    windowsVirtualKeyCode: key.toUpperCase().charCodeAt(0),
  });
  return {
    down: (k) => send('keyDown', k),
    up: (k) => send('keyUp', k),
    press: async (k) => { await send('keyDown', k); await send('keyUp', k); },
    done: () => cdp.detach(),
  };
}

// A page of a game site of its own (another origin), the game in a 900 by
// 700 frame; its address.
async function embedding(t, url) {
  const site = mkdtempSync(join(tmpdir(), 'quarmel-web-host-'));
  t.after(() => rmSync(site, { recursive: true, force: true }));
  writeFileSync(join(site, 'index.html'), `<!doctype html><body style="margin:0"><iframe src="${url}"
    width="900" height="700" style="border:0;display:block"></iframe><p>The site's own text.</p></body>`);
  return serve(t, site, '/');
}

// A copy of the site without one of its files.
function siteWithout(t, name) {
  const site = mkdtempSync(join(tmpdir(), 'quarmel-web-missing-'));
  t.after(() => rmSync(site, { recursive: true, force: true }));
  for (const file of readdirSync(env.QUARMEL_WEB_SITE)) {
    if (file !== name) symlinkSync(join(env.QUARMEL_WEB_SITE, file), join(site, file));
  }
  return site;
}

// Every text the progress line shows, from the page's start.
function recordProgress() {
  window.progressSeen = [];
  new MutationObserver(() => {
    const line = document.getElementById('progress')?.textContent;
    if (line !== undefined && line !== window.progressSeen.at(-1)) window.progressSeen.push(line);
  }).observe(document, { subtree: true, childList: true, characterData: true });
}

const keysAwayShown = (game) => game.page.$eval('#away', (e) => e.checkVisibility());

test('the page in a browser', async (t) => {
  const url = await serve(t);
  const session = await launchBrowser(t);

  await t.test('it shows its loading, then waits for the first key, which starts the clock, the first ball and the sound', async () => {
    const game = await openPage(session, url, { hooks: recordProgress });
    assert.ok(await game.waitUntilReady(), 'the game did not load');
    const progressLines = await game.page.evaluate(() => window.progressSeen);
    assert.ok(progressLines.some((line) => /^Loading the game: .*kB/.test(line)), JSON.stringify(progressLines));
    assert.equal(await game.page.$eval('#progress', (p) => p.textContent), '', 'the progress line stays');
    const cover = await game.page.$eval('#start', (c) => c.checkVisibility() && c.innerText);
    assert.match(cover, /Quarmel Dodge/);
    assert.match(cover, /Click or press a key to play/);
    await sleep(2000);
    assert.equal(await game.title(), 'Quarmel Dodge', 'the game ran before the first key');
    assert.equal(await game.page.evaluate(() => Module.SDL3?.audioContext?.state ?? null), null);
    await game.press('KeyX');
    const first = await game.waitForStatus(() => true, 30000);
    assert.ok(first, await game.title());
    assert.ok(first.score < 15 && first.balls <= 1, `the clock ran before the key: ${await game.title()}`);
    assert.equal(await game.page.evaluate(() => document.activeElement.id), 'canvas');
    assert.equal(await game.page.$eval('#start', (c) => c.checkVisibility()), false);
    // The sound's context is made in the gesture. Firefox here has no sound
    // device to run it on.
    const sound = () => game.page.evaluate(() => Module.SDL3?.audioContext?.state ?? null);
    assert.notEqual(await sound(), null, 'no sound after the first key');
    if (!isFirefox) assert.ok(await waitFor(async () => (await sound()) === 'running', 5000), await sound());
    assert.deepEqual(game.errors, []);
    await game.page.close();
  });

  await t.test('it fits 1366 by 650, 800 by 600 and 320 by 240, following each resize, and never scrolls', async () => {
    const game = await openPage(session, url, { viewport: { width: 1366, height: 650 } });
    await game.start();
    for (const [width, height] of [[1366, 650], [800, 600], [320, 240], [900, 760]]) {
      await game.page.setViewport({ width, height });
      const at = await waitFor(async () => {
        const now = await layout(game);
        return now.width === width && now.height === height && drawnAtPixels(now) &&
          fitFaults(now).length === 0 ? now : null;
      }, kKeyTimeout);
      const last = await layout(game);
      assert.ok(at, `${width} by ${height}: ${fitFaults(last)} ${JSON.stringify(last)}`);
      if (width === 1366) assert.ok(at.stage.bottom > 600, 'the floor would be cut off');
      // Arrows, Space and clicks move nothing but the figure.
      for (const key of ['ArrowDown', ' ', 'PageDown', 'ArrowUp']) await game.press(key);
      await game.page.click('#canvas');
      assert.deepEqual((await layout(game)).scroll, [0, 0, 0, 0]);
    }
    // The picture fills the canvas as it does the desktop's window.
    assert.deepEqual(pictureFaults(await game.picture(), points('arena')), []);
    assert.deepEqual(game.errors, []);
    await game.page.close();
  });

  await t.test('in a 900 by 700 frame of a site it fits, and the first click scrolls nothing', async (tt) => {
    const host = await openPage(session, await embedding(tt, url), { viewport: { width: 1000, height: 800 } });
    const frame = await waitFor(() => host.page.frames().find((f) => f.url() === url), 30000);
    assert.ok(frame, 'no frame');
    assert.ok(await waitFor(() => frame.evaluate('page.ready'), 60000), 'the game did not load in the frame');
    await frame.click('#canvas');
    const within = await waitFor(() => frame.evaluate(() => document.title !== 'Quarmel Dodge' && {
      stage: document.getElementById('stage').getBoundingClientRect().toJSON(),
      help: document.getElementById('help').getBoundingClientRect().toJSON(),
      scroll: [scrollX, scrollY, document.scrollingElement.scrollHeight - innerHeight],
      focused: document.activeElement.id,
    }), kKeyTimeout);
    assert.ok(within, 'the game did not start in the frame');
    assert.deepEqual(within.scroll, [0, 0, 0]);
    assert.equal(within.focused, 'canvas');
    assert.ok(within.stage.top >= 0 && within.help.bottom <= 700.5 && within.stage.width > 800, JSON.stringify(within));
    for (const key of ['ArrowDown', ' ']) await host.page.keyboard.press(key);
    assert.deepEqual(await frame.evaluate(() => [scrollX, scrollY]), [0, 0]);
    assert.deepEqual(await host.page.evaluate(() => [scrollX, scrollY]), [0, 0]);
    assert.deepEqual(host.errors, []);
    await host.page.close();
  });

  await t.test('at devicePixelRatio 2 the canvas is drawn at twice its size, sharp', async () => {
    const game = await openPage(session, url, { viewport: { width: 900, height: 760, deviceScaleFactor: 2 } });
    await game.start();
    const at = await waitFor(async () => {
      const now = await layout(game);
      return drawnAtPixels(now) ? now : null;
    }, kKeyTimeout);
    assert.ok(at, JSON.stringify(await layout(game)));
    assert.equal(at.ratio, 2);
    assert.deepEqual(at.backing, [1800, 1400]);
    const shot = await game.picture();
    assert.equal(shot.width, 1800);
    assert.deepEqual(pictureFaults(shot, [...points('arena'), ...points('hearts', 3)]), []);
    // The score's letters, drawn at the screen's pixels: their green and the
    // black around them, no blend of the two from a stretched picture.
    const seen = new Set();
    for (let y = 56; y < 75; y += 0.5) {
      for (let x = 390; x < 470; x += 0.5) seen.add(String(colorAt(shot, x, y)));
    }
    assert.ok(seen.size <= 3, `${seen.size} colours in the score's letters: ${[...seen].slice(0, 8)}`);
    assert.deepEqual(game.errors, []);
    await game.page.close();
  });

  await t.test('a key held while the focus or the tab leaves is let go, and keys come back with a click', async () => {
    const game = await openPage(session, url);
    await game.start();
    const from = await freshGame(game);
    await game.page.keyboard.down('ArrowRight');
    assert.ok(await walked(game, from, 1), 'Right did not walk the figure');
    // A click on the help line takes the focus from the canvas; Right is
    // let go only then, where the game cannot hear it.
    const help = await game.page.$eval('#help', (h) => { const r = h.getBoundingClientRect(); return [r.left + 2, r.top + 2]; });
    await game.page.mouse.click(...help);
    await game.page.keyboard.up('ArrowRight');
    assert.ok(await waitFor(() => keysAwayShown(game), kKeyTimeout), 'nothing says the keys are away');
    const stopped = await figureAt(game);
    await sleep(700);
    const later = await figureAt(game);
    assert.ok(stopped !== null && later !== null && Math.abs(later - stopped) <= 1,
      `the figure ran on from ${stopped} to ${later}`);
    assert.ok((await game.status()).score > 0, 'the game stopped');
    // A key pressed meanwhile does not reach the game; after a click on the
    // canvas, keys do. Both are M: had the first reached it, the second
    // would unmute.
    await game.press('KeyM');
    await game.page.click('#canvas');
    assert.equal(await waitFor(async () => !(await keysAwayShown(game)), kKeyTimeout), true);
    await game.press('KeyM');
    assert.ok(await game.waitForStatus((s) => s.rest === keyHelp + mutedFlag), await game.title());
    await sleep(300);
    assert.equal((await game.status()).rest, keyHelp + mutedFlag, 'M pressed elsewhere reached the game');

    // Another tab in front: a key held there is let go as well. A game that
    // a slow browser let end meanwhile may have frozen the figure blinked
    // away, which tells nothing: then once more, in a new game.
    let back = null;
    let stays = null;
    for (let attempt = 1; attempt <= 3; attempt++) {
      const beforeTab = await freshGame(game);
      await game.page.keyboard.down('ArrowLeft');
      assert.ok(await walked(game, beforeTab, -1, 20), 'Left did not walk the figure');
      await hideBehindAnotherTab(session, game);
      await sleep(300);
      back = await figureAt(game);
      await sleep(700);
      stays = await figureAt(game);
      await game.page.keyboard.up('ArrowLeft');
      if ((back !== null && stays !== null) || (await game.status()).lives > 0) break;
    }
    assert.ok(back !== null && stays !== null && Math.abs(stays - back) <= 1,
      `the figure ran on from ${back} to ${stays} after the tab came back`);
    assert.deepEqual(game.errors, []);
    await game.page.close();
  });

  await t.test('on AZERTY and Dvorak, M and R act by their letter, the figure walks by the key\'s place', async () => {
    const game = await openPage(session, url);
    await game.start();
    const muted = () => game.waitForStatus((s) => s.rest === keyHelp + mutedFlag);
    const unmuted = () => game.waitForStatus((s) => s.rest === keyHelp);
    const azerty = await layoutKeys(game, 'fr');
    try {
      await azerty.press({ code: 'Semicolon', key: 'm' });
      assert.ok(await muted(), `AZERTY M: ${await game.title()}`);
      // ',' sits where US keyboards have M: it leaves the mute as it is.
      await azerty.press({ code: 'KeyM', key: ',' });
      await sleep(500);
      assert.equal((await game.status()).rest, keyHelp + mutedFlag, 'AZERTY \',\' toggled the mute');
      // An M typed in capitals is still M.
      await azerty.press({ code: 'Semicolon', key: 'M' });
      assert.ok(await unmuted(), `AZERTY M in capitals: ${await game.title()}`);
      const from = await freshGame(game);
      await azerty.down({ code: 'KeyA', key: 'q' });
      const moved = await walked(game, from, -1);
      await azerty.up({ code: 'KeyA', key: 'q' });
      assert.ok(moved, 'AZERTY Q (where US keyboards have A) did not walk left');
    } finally {
      await azerty.done();
    }
    const dvorak = await layoutKeys(game, 'us dvorak');
    try {
      const from = await freshGame(game);
      await dvorak.down({ code: 'KeyD', key: 'e' });
      const moved = await walked(game, from, 1);
      await dvorak.up({ code: 'KeyD', key: 'e' });
      assert.ok(moved, 'Dvorak E (where US keyboards have D) did not walk right');
      // P sits where US keyboards have R: the game goes on; R restarts it.
      const before = await game.waitForStatus((s) => s.score >= 20, 30000);
      assert.ok(before, await game.title());
      await dvorak.press({ code: 'KeyR', key: 'p' });
      await sleep(500);
      assert.ok((await game.status()).score >= before.score, `Dvorak P restarted: ${await game.title()}`);
      await dvorak.press({ code: 'KeyO', key: 'r' });
      assert.ok(await game.waitForStatus((s) => s.score < before.score), `Dvorak R: ${await game.title()}`);
    } finally {
      await dvorak.done();
    }
    assert.deepEqual(game.errors, []);
    await game.page.close();
  });

  await t.test('when the game cannot make its own WebGL context, the page says so, with the game\'s line', async () => {
    const game = await openPage(session, url, {
      hooks: () => {
        const getContext = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function (...args) {
          return this.id === 'canvas' ? null : getContext.apply(this, args);
        };
      },
    });
    assert.ok(await game.waitUntilReady(), 'the game did not load');
    await game.page.click('#canvas');
    const said = await messageShown(game);
    assert.match(said, /This browser cannot draw the game/);
    assert.match(said, /SDL_GL_CreateContext failed/);
    assert.doesNotMatch(said, /ended/);
    assert.equal(await game.title(), 'Quarmel Dodge');
    assert.deepEqual(game.errors, []);
    await game.page.close();
  });

  await t.test('opened as a file, it says how to play it', async () => {
    const game = await openPage(session, `file://${join(env.QUARMEL_WEB_SITE, 'index.html')}`);
    const said = await messageShown(game);
    assert.match(said, /opened as a file/);
    assert.match(said, /http:\/\/localhost:8000\//);
    await sleep(500);
    assert.deepEqual(game.errors, []);
    await game.page.close();
  });

  await t.test('a file that fails to load is named', async (tt) => {
    for (const name of ['quarmel-dodge.data', 'quarmel-dodge.wasm']) {
      const game = await openPage(session, await serve(tt, siteWithout(tt, name)));
      const said = await messageShown(game);
      assert.ok(said.includes(name) && /404/.test(said), said);
      assert.doesNotMatch(said, /ended/);
      assert.deepEqual(game.errors, []);
      await game.page.close();
    }
  });

  await t.test('F11 takes the canvas to full screen and back, as the button does, through the game', async () => {
    const game = await openPage(session, url);
    await game.start();
    await game.press('F11');
    assert.equal(await fullscreenBecomes(game, 'canvas'), true);
    await game.press('F11');
    assert.equal(await fullscreenBecomes(game, null), true);
    // The button is the game's F11: after it, F11 takes the canvas back.
    await game.page.click('#fullscreen');
    assert.equal(await fullscreenBecomes(game, 'canvas'), true,
      'the button did not take the canvas to full screen');
    await game.press('F11');
    assert.equal(await fullscreenBecomes(game, null), true,
      'F11 after the button did not come back: the button went round the game');
    assert.ok(await game.status(), 'the game went on');
    assert.equal(await game.page.evaluate(() => document.activeElement.id), 'canvas');
    const at = await waitFor(async () => {
      const now = await layout(game);
      return drawnAtPixels(now) && fitFaults(now).length === 0 ? now : null;
    }, kKeyTimeout);
    assert.ok(at, `the page is not as it was: ${JSON.stringify(await layout(game))}`);
    assert.deepEqual(game.errors, []);
    await game.page.close();
  });

  await t.test('Escape ends the game, also in full screen, and the page says so and how to play again', async () => {
    for (const fullscreen of [true, false]) {
      const game = await openPage(session, url);
      await game.start();
      if (fullscreen) {
        await game.press('F11');
        assert.equal(await fullscreenBecomes(game, 'canvas'), true);
      }
      await game.press('Escape');
      if (fullscreen) {
        // Firefox keeps Escape for leaving full screen, and the game plays
        // on; Chromium's headless shell hands it to the game as well.
        // Chromium's game leaves full screen a moment before it ends, so a
        // game out of full screen counts as playing on only once its score
        // has gone on rising since.
        const ended = async () => game.page.$eval('#message', (m) => m.checkVisibility());
        const out = await waitFor(async () => (await ended()) ||
          ((await fullscreenElement(game)) === null ? await game.status() : null), 10000);
        assert.ok(out, 'neither the game ended nor full screen');
        if (out !== true) {
          const after = await waitFor(async () => (await ended()) ||
            ((await game.status())?.score > out.score ? 'playing' : null), kKeyTimeout);
          assert.ok(after, 'the game neither ended nor played on');
          if (after === 'playing') await game.press('Escape');
        }
      }
      assert.match(await messageShown(game), /ended.*[Rr]eload/);
      assert.equal(await game.page.$eval('#canvas', (c) => c.checkVisibility()), false);
      assert.equal(await game.title(), 'Quarmel Dodge');
      // F11 and Escape again, with nothing left to answer them.
      for (const key of ['F11', 'Escape', 'F11']) await game.press(key);
      await sleep(500);
      assert.equal(await fullscreenElement(game), null);
      assert.deepEqual(game.errors, []);
      await game.page.close();
    }
  });
});

test('without WebGL the page says that this browser cannot draw the game, and why', async (t) => {
  const url = await serve(t);
  const game = await openPage(await launchBrowser(t, { webgl: false }), url);
  const said = await messageShown(game);
  assert.match(said, /This browser cannot draw the game/);
  assert.match(said, /WebGL/);
  // The browser's own reason in brackets, and one full stop after them.
  assert.match(said, /[^.]\)\.$/, said);
  assert.doesNotMatch(said, /ended/);
  assert.equal(await game.title(), 'Quarmel Dodge');
  assert.deepEqual(game.errors, []);
});
