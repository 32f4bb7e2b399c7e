// SPDX-License-Identifier: MIT
// Playing in the page: held keys walk the figure, and R brings it back.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  colors, kKeyTimeout, openGame, pictureFaults, points, spanOfColor, waitFor,
} from './browser.mjs';

const bodyMiddle = async (game) => {
  const span = spanOfColor(await game.picture(), 637.5, colors.bodyBlue);
  return span && (span.first + span.last + 1) / 2;
};

test('Left, Right, A and D walk the figure, and R brings it back', async (t) => {
  const game = await openGame(t);
  const start = await bodyMiddle(game);
  assert.ok(start !== null && Math.abs(start - 450) <= 1, `figure at ${start}`);
  for (const { key, direction } of [{ key: 'ArrowLeft', direction: -1 }, { key: 'ArrowRight', direction: 1 },
    { key: 'KeyA', direction: -1 }, { key: 'KeyD', direction: 1 }]) {
    // Each walk in a fresh game, from the middle: a slow browser may let a
    // long game go on, whose balls hit the figure. It blinks for a moment
    // after a hit: its place is taken from a picture that shows it.
    await game.press('KeyR');
    assert.ok(await game.waitForStatus((s) => s.score < 10 && s.balls === 1), await game.title());
    const before = await waitFor(() => bodyMiddle(game), kKeyTimeout);
    assert.ok(before !== null, `the figure was not seen before ${key}`);
    await game.page.keyboard.down(key);
    const moved = await (async () => {
      const end = Date.now() + kKeyTimeout;
      while (Date.now() < end) {
        const now = await bodyMiddle(game);
        if (now !== null && (now - before) * direction >= 40) return now;
      }
      return null;
    })();
    await game.page.keyboard.up(key);
    assert.ok(moved, `${key} did not move the figure from ${before}`);
  }
  await game.press('KeyR');
  assert.ok(await game.waitForStatus((s) => s.score < 20 && s.balls === 1), await game.title());
  const back = await game.pictureWhen(async (shot) => {
    const span = spanOfColor(shot, 637.5, colors.bodyBlue);
    return span && Math.abs((span.first + span.last + 1) / 2 - 450) <= 1;
  });
  assert.deepEqual(pictureFaults(back, points('figure', 433)), []);
  assert.deepEqual(game.errors, []);
});
