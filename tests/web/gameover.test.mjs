// SPDX-License-Identifier: MIT
// One whole game in the page, apart from the other tests so that it runs
// beside them: the third hit ends it under a frozen world, and R starts anew.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  colorAt, colors, differingPixels, gameOverFlag, keyHelp, nearColor, openGame, pictureFaults,
  points, sleep, statusLine,
} from './browser.mjs';

test('standing still, the third hit ends the game, the world stays frozen, and R starts anew', async (t) => {
  const game = await openGame(t);
  const livesSeen = [3];
  let last = null;
  const watch = (done) => game.waitForStatus((s) => {
    if (s.lives !== livesSeen.at(-1)) livesSeen.push(s.lives);
    last = s;
    return done(s);
  }, 180000);
  assert.ok(await watch((s) => s.rest.endsWith(gameOverFlag)), await game.title());
  assert.deepEqual(livesSeen, [3, 2, 1, 0]);
  const end = last;
  assert.equal(await game.title(), statusLine(end.score, 0, end.balls, keyHelp + gameOverFlag));

  const over = await game.pictureWhen((shot) => nearColor(colorAt(shot, 290.5, 330.5), colors.panelRed));
  assert.deepEqual(pictureFaults(over, [...points('arena'), ...points('hearts', 0),
    ...points('score', end.score), ...points('panel'), ...points('mute', 0)]), []);
  await sleep(1000);
  assert.equal(differingPixels(over, await game.picture()), 0, 'the world moved after the game ended');
  assert.equal(await game.title(), statusLine(end.score, 0, end.balls, keyHelp + gameOverFlag));

  await game.press('KeyR');
  const again = await game.waitForStatus((s) => s.lives === 3);
  assert.ok(again, await game.title());
  // The very title that showed three lives: the score runs on.
  assert.deepEqual([again.lives, again.balls, again.rest], [3, 1, keyHelp]);
  assert.ok(again.score <= 30);
  const restarted = await game.pictureWhen((shot) => nearColor(colorAt(shot, 488.5, 36.5), colors.fullHeartRed));
  assert.deepEqual(pictureFaults(restarted, points('hearts', 3)), []);
  assert.ok(await game.waitForStatus((s) => s.score > again.score), 'the world does not move again');
  assert.deepEqual(game.errors, []);
});
