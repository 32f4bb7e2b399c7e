// SPDX-License-Identifier: MIT
// The page as the sites that host it serve it and embed it, and as their
// players meet it, in one browser: a strict content policy, a compressing
// server, full screen that stays in step with the browser's own leaving, a
// frame that allows no full screen, Play again, the cover after the tab
// comes back, the licence links, the title's flags under the canvas, and
// the canvas's name for screen readers; and the site installable and
// offline, with a preview for link sharing and its big files pre-packed.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { brotliDecompressSync, gunzipSync } from 'node:zlib';

import {
  fullscreenBecomes, fullscreenElement, hideBehindAnotherTab, isFirefox, keyHelp, kKeyTimeout, launchBrowser,
  messageShown, mutedFlag, openPage, serve, sleep, waitFor,
} from './browser.mjs';

const env = process.env;

const shown = (game, id) => game.page.$eval(id, (e) => e.checkVisibility());

// Every text the progress line shows, from the page's start.
function recordProgress() {
  window.progressSeen = [];
  new MutationObserver(() => {
    const line = document.getElementById('progress')?.textContent;
    if (line !== undefined && line !== window.progressSeen.at(-1)) window.progressSeen.push(line);
  }).observe(document, { subtree: true, childList: true, characterData: true });
}

// A page of another site with the game in a frame; its address.
async function embedding(t, url, allow = '') {
  const site = mkdtempSync(join(tmpdir(), 'quarmel-web-host-'));
  t.after(() => rmSync(site, { recursive: true, force: true }));
  writeFileSync(join(site, 'index.html'), `<!doctype html><body style="margin:0"><iframe src="${url}"
    ${allow} width="900" height="700" style="border:0;display:block"></iframe></body>`);
  return serve(t, site, '/');
}

test('the page as hosts serve and embed it', async (t) => {
  const session = await launchBrowser(t);
  const url = await serve(t);

  await t.test('under a strict content policy it plays, and a policy that blocks its script or WebAssembly is named', async (tt) => {
    const strict = "--header=Content-Security-Policy: default-src 'self'; script-src 'self' 'wasm-unsafe-eval'";
    const game = await openPage(session, await serve(tt, undefined, undefined, [strict]));
    await game.start();
    assert.ok(await game.waitForStatus((s) => s.score > 0), await game.title());
    assert.deepEqual(game.errors, []);
    await game.page.close();
    const cases = [
      // Only the page's own script: the engine's is blocked.
      { policy: "script-src http://127.0.0.1:*/games/quarmel-dodge/page.js 'wasm-unsafe-eval'", file: 'quarmel-dodge.js' },
      // Scripts, but no WebAssembly.
      { policy: "script-src 'self'", file: 'quarmel-dodge.wasm' },
    ];
    for (const { policy, file } of cases) {
      const blocked = await openPage(session, await serve(tt, undefined, undefined,
        [`--header=Content-Security-Policy: ${policy}`]));
      // The browser may report the violation after the failure it caused,
      // and the page then tells the failure again, naming the policy.
      const named = (text) => text && text.includes(file) && /content security policy/.test(text);
      const first = await messageShown(blocked);
      const said = named(first) ? first : await waitFor(async () => {
        const now = await messageShown(blocked);
        return named(now) ? now : null;
      }, kKeyTimeout) ?? first;
      assert.ok(named(said), `${policy}: ${said}`);
      if (file.endsWith('.wasm')) assert.match(said, /wasm-unsafe-eval/);
      await blocked.page.close();
    }
  });

  await t.test('behind a server that compresses, the loading line stays at or under 100% and ends at 100%', async (tt) => {
    for (const packing of ['gzip', 'br']) {
      const game = await openPage(session, await serve(tt, undefined, undefined, [`--compress=${packing}`]),
        { hooks: recordProgress });
      assert.ok(await game.waitUntilReady(), `${packing}: the game did not load`);
      const lines = (await game.page.evaluate(() => window.progressSeen)).filter((l) => l.startsWith('Loading'));
      const counted = lines.map((line) => /(\d+)% \(([\d,]+) of ([\d,]+) kB\)/.exec(line)).filter(Boolean);
      for (const [line, percent, got, of] of counted) {
        const number = (text) => Number(text.replace(/,/g, ''));
        assert.ok(+percent <= 100 && number(got) <= number(of), `${packing}: ${line}`);
      }
      assert.match(lines.at(-1) ?? '', /100%/, `${packing}: ${JSON.stringify(lines)}`);
      await game.page.close();
    }
  });

  await t.test('full screen by the button, F11 and the browser\'s own leaving, in every order: each press acts', async () => {
    const game = await openPage(session, url);
    await game.start();
    // Chromium's headless shell hands Escape to the game as well, which
    // ends it: there the browser's leaving is asked of it directly.
    const ways = {
      button: () => game.page.click('#fullscreen'),
      F11: () => game.press('F11'),
      Escape: () => (isFirefox ? game.press('Escape') : game.page.evaluate(() => document.exitFullscreen())),
    };
    // The button is out of view in full screen: it only enters.
    const steps = ['button', 'Escape', 'F11', 'Escape', 'button', 'F11', 'F11', 'F11', 'button', 'Escape',
      'button', 'F11'];
    let inFullscreen = false;
    for (const [at, way] of steps.entries()) {
      await ways[way]();
      inFullscreen = way === 'Escape' ? false : !inFullscreen;
      const want = inFullscreen ? 'canvas' : null;
      assert.equal(await fullscreenBecomes(game, want), true,
        `step ${at + 1}, ${way} (after ${steps.slice(0, at).join(', ')}): full screen is ${await fullscreenElement(game)}`);
    }
    assert.ok(await game.status(), 'the game went on');
    assert.deepEqual(game.errors, []);
    await game.page.close();
  });

  await t.test('in a frame that allows no full screen the button says that it cannot; in one that does, it can', async (tt) => {
    for (const allow of ['', 'allow="fullscreen"']) {
      const host = await openPage(session, await embedding(tt, url, allow));
      const frame = await waitFor(() => host.page.frames().find((f) => f.url() === url), 30000);
      assert.ok(frame, 'no frame');
      assert.ok(await waitFor(() => frame.evaluate('page.ready'), 60000), 'the game did not load in the frame');
      const button = await frame.$eval('#fullscreen', (b) => ({ text: b.textContent, disabled: b.disabled }));
      if (allow) {
        assert.deepEqual(button, { text: 'Full screen', disabled: false });
      } else {
        assert.ok(button.disabled && /not allowed/.test(button.text), JSON.stringify(button));
      }
      await host.page.close();
    }
  });

  await t.test('after Escape ends the game, Play again starts a new game in the same page', async (tt) => {
    const game = await openPage(session, url);
    await game.start();
    await game.page.evaluate(() => { window.sameDocument = true; });
    await game.press('Escape');
    assert.match(await messageShown(game), /ended/);
    assert.equal(await shown(game, '#again'), true, 'no Play again');
    const clicked = Date.now();
    await game.page.click('#again');
    const again = await game.waitForStatus((s) => s.lives === 3 && s.score < 20, 60000);
    const took = Date.now() - clicked;
    assert.ok(again, `no new game: ${await game.title()}`);
    tt.diagnostic(`Play again: the first status line ${took} ms after the click`);
    assert.equal(await game.page.evaluate(() => window.sameDocument), true, 'the page was reloaded');
    assert.equal(await shown(game, '#message'), false);
    assert.equal(await game.page.evaluate(() => document.activeElement.id), 'canvas');
    assert.ok(await game.waitForStatus((s) => s.score > again.score), 'the new game does not run');
    await game.press('KeyM');
    assert.ok(await game.waitForStatus((s) => s.rest === keyHelp + mutedFlag), 'the new game takes no keys');
    await game.press('Escape');
    assert.match(await messageShown(game), /ended/);
    assert.deepEqual(game.errors, []);
    await game.page.close();
  });

  await t.test('back from behind another tab, the game is held under a cover until a key, and loses nothing', async () => {
    const game = await openPage(session, url);
    await game.start();
    await game.press('KeyR');
    const before = await game.waitForStatus((s) => s.score < 10 && s.balls === 1);
    assert.ok(before, await game.title());
    await hideBehindAnotherTab(session, game);
    assert.ok(await waitFor(() => shown(game, '#continue'), kKeyTimeout), 'no cover');
    assert.match(await game.page.$eval('#continue', (c) => c.innerText), /Click or press a key to continue/);
    const held = await game.status();
    // Some three seconds held: a game running meanwhile would score 30.
    await sleep(3000);
    const later = await game.status();
    assert.equal(later.score, held.score, 'the game ran under the cover');
    assert.equal(later.lives, before.lives, 'a life was lost');
    assert.ok(held.score - before.score < 30, `the game ran while hidden: ${before.score} to ${held.score}`);
    await game.press('KeyX');
    assert.equal(await waitFor(async () => !(await shown(game, '#continue')), kKeyTimeout), true);
    assert.ok(await game.waitForStatus((s) => s.score > held.score), 'the game did not go on');
    assert.deepEqual(game.errors, []);
    await game.page.close();
  });

  await t.test('the licence links open in a new tab, and the title\'s flags show under the canvas, politely', async () => {
    const game = await openPage(session, url);
    await game.start();
    const links = await game.page.$$eval('#help a', (as) => as.map((a) => [a.getAttribute('href'), a.target, a.rel]));
    assert.equal(links.length, 3);
    for (const [href, target, rel] of links) {
      assert.equal(target, '_blank', href);
      assert.match(rel, /noopener/, href);
    }
    const flags = () => game.page.$eval('#flags', (f) => f.checkVisibility() && f.textContent);
    assert.equal(await flags(), false, 'flags with nothing to flag');
    await game.press('KeyM');
    assert.equal(await waitFor(async () => (await flags()) === 'MUTED', kKeyTimeout), true, `${await flags()}`);
    assert.ok((await game.title()).endsWith(mutedFlag));
    assert.equal(await game.page.$eval('#flags', (f) => f.getAttribute('aria-live')), 'polite');
    await game.press('KeyM');
    assert.equal(await waitFor(async () => (await flags()) === false, kKeyTimeout), true, `${await flags()}`);
    assert.deepEqual(game.errors, []);
    await game.page.close();
  });

  await t.test('screen readers find the canvas by its name', async () => {
    const game = await openPage(session, url);
    assert.ok(await game.waitUntilReady());
    if (isFirefox) {
      // Firefox's WebDriver gives no accessibility tree.
      assert.equal(await game.page.$eval('#canvas', (c) => c.getAttribute('aria-label')), 'Quarmel Dodge, the game');
    } else {
      const canvas = await game.page.$('#canvas');
      const node = await game.page.accessibility.snapshot({ root: canvas, interestingOnly: false });
      assert.equal(node?.name, 'Quarmel Dodge, the game', JSON.stringify(node));
      assert.equal(node.role, 'application');
    }
    await game.page.close();
  });
});

// A server for a site that the test stops, and starts again on the same
// port (the same origin, whose service worker and caches stay).
async function stoppableServer(t, site, port = 0) {
  const server = spawn(process.execPath, [join(env.QUARMEL_SOURCE_DIR, 'web/serve.mjs'), site,
    '/games/quarmel-dodge/', `--port=${port}`], { stdio: ['ignore', 'pipe', 'inherit'] });
  t.after(() => server.kill());
  const url = await new Promise((resolve) => server.stdout.once('data', (d) => resolve(String(d).trim())));
  return {
    url,
    port: new URL(url).port,
    stop: () => new Promise((resolve) => {
      server.once('exit', resolve);
      server.kill();
    }),
  };
}

// A copy of the site that a test may change, as a new build would.
function siteCopy(t) {
  const site = mkdtempSync(join(tmpdir(), 'quarmel-web-build-'));
  t.after(() => rmSync(site, { recursive: true, force: true }));
  cpSync(env.QUARMEL_WEB_SITE, site, { recursive: true });
  return site;
}

const cacheKeys = (game) => game.page.evaluate(async () => {
  await navigator.serviceWorker.ready;
  return caches.keys();
});
const workerKey = (site) => /const kCache = `\$\{kCachePrefix\}([^`]+)`/.exec(readFileSync(join(site, 'sw.js'), 'utf8'))[1];

test('installable and offline: the manifest, its icons, the worker that keeps the game, a preview', async (t) => {
  const session = await launchBrowser(t);
  const site = siteCopy(t);
  let server = await stoppableServer(t, site);
  const game = await openPage(session, server.url);
  assert.ok(await game.waitUntilReady(), 'the game did not load');

  await t.test('the manifest and its icons are valid, and the site can be installed', async () => {
    const manifest = JSON.parse(readFileSync(join(site, 'manifest.webmanifest'), 'utf8'));
    assert.equal(manifest.name, 'Quarmel Dodge');
    assert.equal(manifest.display, 'fullscreen');
    assert.equal(manifest.orientation, 'landscape');
    assert.ok(manifest.icons.some((icon) => icon.sizes === '512x512'));
    for (const icon of manifest.icons) {
      // A PNG of the size it claims.
      const png = readFileSync(join(site, icon.src));
      assert.equal(png.toString('latin1', 1, 4), 'PNG', icon.src);
      assert.equal(`${png.readUInt32BE(16)}x${png.readUInt32BE(20)}`, icon.sizes, icon.src);
    }
    if (!isFirefox) {
      const cdp = await game.page.createCDPSession();
      assert.deepEqual((await cdp.send('Page.getAppManifest')).errors, []);
      const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, []);
      await cdp.detach();
    }
  });

  await t.test('for link sharing it has a description and a preview picture', async () => {
    const meta = await game.page.evaluate(() => Object.fromEntries([...document.querySelectorAll('meta[content]')]
      .map((m) => [m.getAttribute('name') ?? m.getAttribute('property'), m.content])));
    assert.match(meta.description ?? '', /arcade game/);
    assert.match(meta['og:description'] ?? '', /dodge/);
    const preview = await game.page.evaluate(async (name) => {
      const response = await fetch(name);
      return [response.status, response.headers.get('Content-Type')];
    }, meta['og:image']);
    assert.deepEqual(preview, [200, 'image/png']);
  });

  await t.test('after one load it plays with the server stopped, and a new build replaces the kept one', async () => {
    const first = workerKey(site);
    assert.deepEqual(await cacheKeys(game), [`quarmel-dodge-${first}`]);
    await server.stop();
    await game.page.reload();
    await game.start();
    assert.ok(await game.waitForStatus((s) => s.score > 0), 'offline, the game does not run');

    // A new build: another worker, and a page that shows it.
    server = await stoppableServer(t, site, server.port);
    const second = `${first}-new`;
    writeFileSync(join(site, 'sw.js'), readFileSync(join(site, 'sw.js'), 'utf8').replace(first, second));
    writeFileSync(join(site, 'index.html'), readFileSync(join(site, 'index.html'), 'utf8')
      .replace('<title>', '<meta name="build" content="new"><title>'));
    const built = () => game.page.evaluate(() => document.querySelector('meta[name="build"]')?.content ?? null);
    await game.page.reload();
    assert.equal(await built(), 'new', 'the page of the old build was served');
    assert.ok(await waitFor(async () => {
      await game.page.evaluate(async () => (await navigator.serviceWorker.getRegistration())?.update());
      return JSON.stringify(await cacheKeys(game)) === JSON.stringify([`quarmel-dodge-${second}`]);
    }, 30000), `the old build's files are still kept: ${await cacheKeys(game)}`);
    await server.stop();
    await game.page.reload();
    assert.equal(await built(), 'new', 'offline, the old build was served');
    await game.start();
    assert.deepEqual(game.errors, []);
  });
});

// Made again the same by another build: tests/package/zip_time_zones.sh.
test('the site .zip holds .br and .gz beside the big files, their bytes packed', async (t) => {
  const unpacked = mkdtempSync(join(tmpdir(), 'quarmel-web-zip-'));
  t.after(() => rmSync(unpacked, { recursive: true, force: true }));
  execFileSync('cmake', ['-E', 'tar', 'xf', env.QUARMEL_WEB_ZIP], { cwd: unpacked });
  for (const file of ['quarmel-dodge.js', 'quarmel-dodge.wasm', 'quarmel-dodge.data']) {
    const body = readFileSync(join(unpacked, file));
    const br = readFileSync(join(unpacked, `${file}.br`));
    const gz = readFileSync(join(unpacked, `${file}.gz`));
    assert.ok(brotliDecompressSync(br).equals(body), `${file}.br`);
    assert.ok(gunzipSync(gz).equals(body), `${file}.gz`);
    assert.ok(br.length < gz.length && gz.length < body.length, `${file}: ${br.length}, ${gz.length}, ${body.length}`);
  }
});

test('the service worker is named by the build: a file changed gives it another name, the same files the same', async (t) => {
  const site = siteCopy(t);
  const files = ['index.html', 'quarmel-dodge.wasm'];
  const make = () => {
    execFileSync(process.execPath, [join(env.QUARMEL_SOURCE_DIR, 'tools/service_worker.mjs'),
      join(env.QUARMEL_SOURCE_DIR, 'web/service_worker.js.in'), join(site, 'sw.js'), '9.8.7', site, ...files]);
    return workerKey(site);
  };
  const first = make();
  assert.match(first, /^9\.8\.7-[0-9a-f]{16}$/);
  assert.equal(make(), first);
  writeFileSync(join(site, 'index.html'), `${readFileSync(join(site, 'index.html'), 'utf8')}\n`);
  assert.notEqual(make(), first, 'a changed page kept the old name');
  assert.deepEqual(JSON.parse(/const kFiles = (.*);/.exec(readFileSync(join(site, 'sw.js'), 'utf8'))[1]),
    ['./', ...files]);
});
