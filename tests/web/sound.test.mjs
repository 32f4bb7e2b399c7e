// SPDX-License-Identifier: MIT
// What the game hands to the browser's audio output, sample for sample: B and
// H give the cue files' samples exactly, and nothing is heard while muted.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { cueSamples, keyHelp, kKeyTimeout, mutedFlag, openGame, sleep, waitFor } from './browser.mjs';

// Every buffer that SDL fills for the browser, recorded as it leaves for the
// output (first channel), before any of the page's scripts run.
function recordAudioOutput() {
  window.heardSamples = [];
  const property = Object.getOwnPropertyDescriptor(ScriptProcessorNode.prototype, 'onaudioprocess');
  Object.defineProperty(ScriptProcessorNode.prototype, 'onaudioprocess', {
    get() { return property.get.call(this); },
    set(handler) {
      property.set.call(this, (event) => {
        handler(event);
        window.heardSamples.push(...event.outputBuffer.getChannelData(0));
      });
    },
  });
}

// The recorded floats as the 16-bit samples they were made from, from `from` on.
const heard = async (game, from = 0) =>
  Int16Array.from(await game.page.evaluate((at) => window.heardSamples.slice(at), from),
    (f) => Math.round(f * 32768));
const heardLength = (game) => game.page.evaluate(() => window.heardSamples.length);

const cues = [{ name: 'bounce', samples: cueSamples('bounce.wav') },
  { name: 'hit', samples: cueSamples('Hit_01.wav') }];
const firstSound = (samples) => samples.findIndex((s) => s !== 0);

// The stretches of sound, each matched against the cues from the cue's first
// sound on: a stretch ends at its cue's end, or where a new cue cuts it off.
// A sample that fits no cue is a stretch of cue -1.
function heardCues(recorded) {
  const found = [];
  let at = 0;
  while (at < recorded.length) {
    if (recorded[at] === 0) { at++; continue; }
    let best = { cue: -1, length: 1 };
    for (const [index, cue] of cues.entries()) {
      const from = firstSound(cue.samples);
      let length = 0;
      while (at + length < recorded.length && from + length < cue.samples.length &&
             recorded[at + length] === cue.samples[from + length]) length++;
      if (length > best.length || (best.cue === -1 && length > 0)) {
        best = { cue: index, length, whole: from + length === cue.samples.length };
      }
    }
    found.push({ at, name: best.cue < 0 ? 'no cue' : cues[best.cue].name, ...best });
    at += best.length;
  }
  return found;
}

test('B and H reach the audio output as the cue files, sample for sample', async (t) => {
  const game = await openGame(t, { hooks: recordAudioOutput });
  // The first key is the gesture a browser may ask for before any sound. It
  // is the restart: a slow browser may have run the game long enough for a
  // ball to bounce, and the new ball needs more than a second to. The
  // restart cuts a playing cue off; what was already on its way drains.
  await game.press('KeyR');
  assert.ok(await game.waitForStatus((s) => s.score < 10 && s.balls === 1), await game.title());
  await sleep(300);
  const before = await heardLength(game);
  await game.press('KeyH');
  await sleep(600);
  await game.press('KeyB');
  await sleep(600);
  const stretches = heardCues(await heard(game, before));
  const where = JSON.stringify(stretches.map(({ name, length, whole }) => ({ name, length, whole })));
  assert.ok(stretches.length > 0, 'nothing heard');
  assert.deepEqual(stretches.filter((s) => s.cue === -1), [], `sound that is no cue: ${where}`);
  // A ball's bounce may come in between and cut a cue off: then the next
  // cue starts right where the cut one ends (its stretch at its first sound).
  for (const [i, s] of stretches.entries()) {
    if (!s.whole && i + 1 < stretches.length) {
      const next = stretches[i + 1];
      const lead = next.cue < 0 ? 0 : firstSound(cues[next.cue].samples);
      assert.equal(next.at - lead, s.at + s.length, `a cue ends before its end: ${where}`);
    }
  }
  assert.equal(stretches[0].name, 'hit', where);
  assert.ok(stretches[0].whole || stretches[0].length > 2000, where);
  assert.ok(stretches.slice(1).some((s) => s.name === 'bounce'), where);
  assert.deepEqual(game.errors, []);
});

test('nothing is heard while muted, whatever the balls and keys ask for', async (t) => {
  const game = await openGame(t, { hooks: recordAudioOutput });
  await game.press('KeyM');
  assert.ok(await game.waitForStatus((s) => s.rest === keyHelp + mutedFlag), await game.title());
  // Buffers already on their way when M came may still hold sound.
  await sleep(500);
  const from = await heardLength(game);
  for (const key of ['KeyB', 'KeyH', 'KeyB']) {
    await game.press(key);
    await sleep(400);
  }
  const muted = await heard(game, from);
  assert.ok(muted.length > 44100 * 0.5, `only ${muted.length} samples`);
  assert.equal(muted.filter((s) => s !== 0).length, 0, 'sound while muted');

  await game.press('KeyM');
  assert.ok(await game.waitForStatus((s) => s.rest === keyHelp), await game.title());
  const unmuted = await heardLength(game);
  await game.press('KeyH');
  // Listened to until the hit is heard: a slow machine's output may bring
  // it later than a fixed wait.
  let stretches = [];
  const hitHeard = await waitFor(async () => {
    stretches = heardCues(await heard(game, unmuted));
    return stretches.some((s) => s.name === 'hit');
  }, kKeyTimeout);
  assert.ok(hitHeard, JSON.stringify(stretches));
});
