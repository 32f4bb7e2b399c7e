// SPDX-License-Identifier: MIT
// The page around the game: F11 takes the canvas to full screen and back,
// Escape ends the game and the page says how to play again.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { openGame, waitFor } from './browser.mjs';

const fullscreenElement = (game) => game.page.evaluate(() => document.fullscreenElement?.id ?? null);

test('F11 takes the canvas to full screen and back', async (t) => {
  const game = await openGame(t);
  await game.press('F11');
  assert.equal(await waitFor(async () => (await fullscreenElement(game)) === 'canvas', 10000), true);
  await game.press('F11');
  assert.equal(await waitFor(async () => (await fullscreenElement(game)) === null, 10000), true);
  assert.ok(await game.status(), 'the game went on');
});

test('Escape ends the game, and the page says so and how to play again', async (t) => {
  const game = await openGame(t);
  await game.press('Escape');
  const ended = await waitFor(() => game.page.$eval('#ended', (e) => e.checkVisibility() && e.textContent), 20000);
  assert.match(ended, /ended.*[Rr]eload/);
  assert.equal(await game.page.$eval('#canvas', (c) => c.checkVisibility()), false);
  assert.equal(await game.title(), 'Quarmel Dodge');
  assert.deepEqual(game.errors, []);
});
