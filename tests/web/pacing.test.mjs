// SPDX-License-Identifier: MIT
// The game's pace in the page: one swap for each of the browser's animation
// frames, as a display paces the desktop's. Counted, not timed: whatever the
// machine's load, each frame the browser shows is one frame of the game.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { openGame, sleep } from './browser.mjs';

// The page's own count of animation frames, and of the game's frames, each of
// which clears the picture once before it is drawn and swapped, and of their
// draw calls.
function countFrames() {
  window.quarmelCounts = { frames: 0, swaps: 0, draws: 0 };
  const tick = () => {
    window.quarmelCounts.frames++;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  const clear = WebGLRenderingContext.prototype.clear;
  WebGLRenderingContext.prototype.clear = function (...args) {
    window.quarmelCounts.swaps++;
    return clear.apply(this, args);
  };
  const drawArrays = WebGLRenderingContext.prototype.drawArrays;
  WebGLRenderingContext.prototype.drawArrays = function (...args) {
    window.quarmelCounts.draws++;
    return drawArrays.apply(this, args);
  };
}

test('the game swaps once per animation frame, and draws each frame in one call', async (t) => {
  const game = await openGame(t, { hooks: countFrames });
  const counts = () => game.page.evaluate(() => ({ ...window.quarmelCounts }));
  const before = await counts();
  await sleep(3000);
  const after = await counts();
  const frames = after.frames - before.frames;
  const swaps = after.swaps - before.swaps;
  assert.ok(frames > 0, 'no animation frames');
  // A count may be read between the two callbacks of one animation frame.
  assert.ok(Math.abs(swaps - frames) <= 1, `${swaps} swaps in ${frames} animation frames`);
  // A frame's shapes are gathered and handed to WebGL at once, right after
  // its clear: a frame of a few balls is one draw call.
  assert.equal(after.draws - before.draws, swaps, 'draw calls in as many frames');
  assert.deepEqual(game.errors, []);
});
