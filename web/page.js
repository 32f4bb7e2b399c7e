'use strict';
const canvas = document.getElementById('canvas');
const stage = document.getElementById('stage');
const help = document.getElementById('help');
const startCover = document.getElementById('start');
const away = document.getElementById('away');
const message = document.getElementById('message');
const progress = document.getElementById('progress');
const said = document.getElementById('said');
const againButton = document.getElementById('again');
const kGesture = 'the first click or key';
const page = { ready: false, wanted: false, started: false, ended: false };

// The largest box of the game's shape, 9:7, that fits the page together
// with the help line below it. Full screen is the browser's to lay out.
function fit() {
  if (document.fullscreenElement) return;
  const width = document.documentElement.clientWidth;
  const height = document.documentElement.clientHeight - help.offsetHeight;
  const boxWidth = Math.max(1, Math.floor(Math.min(width, (height * 9) / 7)));
  stage.style.width = `${boxWidth}px`;
  stage.style.height = `${Math.max(1, Math.floor((boxWidth * 7) / 9))}px`;
}
fit();
window.addEventListener('resize', fit);
document.addEventListener('fullscreenchange', fit);
new ResizeObserver(fit).observe(help);
canvas.addEventListener('contextmenu', (event) => event.preventDefault());

// again: the run ended as the player asked, and a new one can follow.
function say(text, { again = false } = {}) {
  said.textContent = text;
  againButton.hidden = !again;
  message.hidden = false;
  startCover.hidden = true;
  away.hidden = true;
  canvas.style.display = 'none';
  showStatusLine('Quarmel Dodge');
  if (again) againButton.focus({ preventScroll: true });
}

// The keys reach the game only while its canvas has the focus; until then
// the page says how to give them back.
function showWhetherKeysAreAway() {
  const hasKeys = document.activeElement === canvas && document.hasFocus() && !document.hidden;
  away.hidden = !page.started || page.ended || hasKeys || !continueCover.hidden;
}
for (const type of ['focus', 'blur']) {
  canvas.addEventListener(type, showWhetherKeysAreAway);
  window.addEventListener(type, showWhetherKeysAreAway);
}
document.addEventListener('visibilitychange', showWhetherKeysAreAway);
canvas.addEventListener('mousedown', () => canvas.focus({ preventScroll: true }));

// The first click or key starts the game, with its clock, its first ball
// and its sound (browsers let a page play sound only after such a gesture).
function begin() {
  if (page.started || page.ended) return;
  page.started = true;
  window.removeEventListener('mousedown', onFirstGesture, true);
  window.removeEventListener('keydown', onFirstGesture, true);
  startCover.hidden = true;
  canvas.focus({ preventScroll: true });
  showWhetherKeysAreAway();
  Module.removeRunDependency(kGesture);
}
// A modifier alone is no key to play: it comes with a Ctrl- or Shift-click
// on a link, say.
const kModifiers = ['Alt', 'AltGraph', 'Control', 'Meta', 'OS', 'Shift'];
function onFirstGesture(event) {
  if (event.type === 'keydown' && kModifiers.includes(event.key)) return;
  if (event.type === 'mousedown') {
    if (event.target.closest('a, button')) return;
    // The focus is the canvas's, not the clicked cover's.
    event.preventDefault();
  }
  page.wanted = true;
  if (page.ready) {
    begin();
  } else {
    startCover.querySelector('p').textContent = 'Starting as soon as it is loaded';
  }
}
window.addEventListener('mousedown', onFirstGesture, true);
window.addEventListener('keydown', onFirstGesture, true);

// The button does what F11 does, through the game's own F11.
const button = document.getElementById('fullscreen');
// A frame of another site lets the page have full screen only when it
// allows it (allow="fullscreen"): without, the button says so.
if (!document.fullscreenEnabled) {
  button.disabled = true;
  button.textContent = 'Full screen: not allowed in this frame';
}
// A page button's key, pressed and let go on the canvas, so that the game
// acts on it as on the key itself; before the game is loaded, a first
// gesture.
function sendKeyToGame(key, code, keyCode) {
  if (page.ended) return;
  if (!page.ready) {
    onFirstGesture({ type: 'click' });
    return;
  }
  begin();
  canvas.focus({ preventScroll: true });
  for (const type of ['keydown', 'keyup']) {
    canvas.dispatchEvent(new KeyboardEvent(type, { key, code, keyCode, bubbles: true }));
  }
}
button.addEventListener('mousedown', (event) => event.preventDefault());
button.addEventListener('click', () => sendKeyToGame('F11', 'F11', 122));
// A browser may refuse full screen (Firefox does outside a gesture): the
// refusal is caught, and the page tells the game that the canvas stayed
// as it was, as an answer, and counts it for the game, which SDL does not.
const requestFullscreen = canvas.requestFullscreen;
canvas.requestFullscreen = function (...options) {
  const asked = requestFullscreen.apply(this, options);
  asked.catch(() => {
    Module.fullscreenRefusals = (Module.fullscreenRefusals ?? 0) + 1;
    document.dispatchEvent(new Event('fullscreenchange'));
  });
  return asked;
};

// The game's files, with a progress line; a file that fails is named.
// The engine's .js is run from its address, as a strict content policy
// lets only the site's own scripts run.
const kFiles = ['quarmel-dodge.wasm', 'quarmel-dodge.data'];
const kEngine = 'quarmel-dodge.js';
const loading = new Map();
function showProgress() {
  let loaded = 0;
  let total = 0;
  let known = true;
  for (const file of loading.values()) {
    loaded += file.loaded;
    total += file.total;
    known &&= file.total > 0 && (file.done || file.total >= file.loaded);
  }
  const kB = (bytes) => Math.round(bytes / 1000).toLocaleString('en');
  progress.textContent = known && loading.size === kFiles.length
    ? `Loading the game: ${Math.min(100, Math.floor((loaded * 100) / total))}% (${kB(loaded)} of ${kB(total)} kB)`
    : `Loading the game: ${kB(loaded)} kB`;
}
async function load(name) {
  let response;
  try {
    response = await fetch(name);
  } catch (error) {
    throw new Error(`The game's file ${name} could not be loaded (${error.message}).`);
  }
  if (!response.ok) {
    throw new Error(`The game's file ${name} could not be loaded: the server answered ` +
      `${response.status} ${response.statusText}`.trim() + '.');
  }
  // A host that compresses gives the packed size, and the stream the
  // unpacked bytes: such a file's size is not known until its end.
  const packed = (response.headers.get('Content-Encoding') ?? 'identity') !== 'identity';
  const file = { loaded: 0, total: packed ? 0 : Number(response.headers.get('Content-Length')) || 0 };
  loading.set(name, file);
  const chunks = [];
  const reader = response.body.getReader();
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    chunks.push(value);
    file.loaded += value.length;
    showProgress();
  }
  file.done = true;
  if (file.total === 0) file.total = file.loaded;
  showProgress();
  const bytes = new Uint8Array(file.loaded);
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.length;
  }
  return bytes;
}

// The browser's own reason when it gives no WebGL context, if it has one.
function webglProblem() {
  const probe = document.createElement('canvas');
  let reason = '';
  probe.addEventListener('webglcontextcreationerror', (event) => { reason = event.statusMessage; });
  const gl = probe.getContext('webgl');
  if (gl) {
    gl.getExtension('WEBGL_lose_context')?.loseContext();
    return null;
  }
  return reason.replace(/\.$/, '') || 'no reason given';
}
const cannotDraw = (reason) => 'This browser cannot draw the game: it draws with WebGL, which is ' +
  `turned off or not available in this browser (${reason}).`;

// The status line goes to the page's title, and its flags under the canvas
// as well, where a page in a frame (whose title nothing shows) and a
// screen reader find them. Chromium's browser process spends milliseconds
// on each new title: a change of the score alone waits until a quarter of a
// second after the last new title, and every other change shows at once.
const kScoreOnlyEvery = 250;
const flagsLine = document.getElementById('flags');
const statusLine = { shown: document.title, latest: document.title, at: 0, timer: null };
const kKeyHelpEnd = '  |  ESC';
function showStatusLine(text) {
  clearTimeout(statusLine.timer);
  statusLine.timer = null;
  statusLine.shown = statusLine.latest = text;
  statusLine.at = performance.now();
  document.title = text;
  const end = text.indexOf(kKeyHelpEnd);
  const flags = end < 0 ? [] : text.slice(end + kKeyHelpEnd.length).split('  |  ').filter(Boolean);
  const shown = flags.join(' \u00b7 ');
  if (flagsLine.textContent !== shown) flagsLine.textContent = shown;
}
function setStatusLine(text) {
  if (page.ended) return;
  statusLine.latest = text;
  const withoutScore = (line) => line.replace(/Score: -?\d+/, '');
  if (text === statusLine.shown) {
    clearTimeout(statusLine.timer);
    statusLine.timer = null;
  } else if (withoutScore(text) !== withoutScore(statusLine.shown)) {
    showStatusLine(text);
  } else if (statusLine.timer === null) {
    statusLine.timer = setTimeout(() => showStatusLine(statusLine.latest),
      Math.max(0, statusLine.at + kScoreOnlyEvery - performance.now()));
  }
}

// A page that comes back from behind another tab holds the game, with no
// frame stepped, until a click or key: the game sees one capped step, as
// after any long frame, and the player is not thrown into play.
const continueCover = document.getElementById('continue');
const hold = { held: false, wakeUp: null };
function holdFrame(wakeUp) {
  if (!hold.held) return false;
  hold.wakeUp = wakeUp;
  return true;
}
document.addEventListener('visibilitychange', () => {
  if (!page.started || page.ended) return;
  if (document.hidden) {
    hold.held = true;
  } else if (hold.held) {
    continueCover.hidden = false;
    showWhetherKeysAreAway();
  }
});
function onContinue(event) {
  if (!hold.held || document.hidden || continueCover.hidden) return;
  if (event.type === 'mousedown' && event.target.closest('a, button')) return;
  // The key or click that continues is not the game's.
  event.preventDefault();
  event.stopImmediatePropagation();
  hold.held = false;
  continueCover.hidden = true;
  canvas.focus({ preventScroll: true });
  showWhetherKeysAreAway();
  const wakeUp = hold.wakeUp;
  hold.wakeUp = null;
  if (wakeUp) requestAnimationFrame(() => wakeUp());
}
window.addEventListener('mousedown', onContinue, true);
window.addEventListener('keydown', onContinue, true);

// The browser tells why a script or the WebAssembly was stopped by the
// site's content policy.
// The browser may tell of the violation after the failure it caused: the
// failure is told again then.
let blockedBy = null;
let sayFailure = null;
document.addEventListener('securitypolicyviolation', (event) => {
  blockedBy ??= event;
  sayFailure?.();
});
function fail(tell) {
  page.ended = true;
  sayFailure = () => say(tell());
  sayFailure();
}
const blockedWhat = () => blockedBy && (blockedBy.blockedURI === 'wasm-eval' || /wasm/.test(blockedBy.sample ?? '')
  ? `the site's content security policy (${blockedBy.effectiveDirective}) lets no WebAssembly run: ` +
    'the game needs \'wasm-unsafe-eval\' in its script-src'
  : `the site's content security policy (${blockedBy.effectiveDirective}) blocked ${blockedBy.blockedURI || 'a script'}`);

// Each run of the game is a fresh start of the program, in this page: a
// new Module, the engine's .js run again, the .wasm (compiled once) made
// into a new instance, the same cues; what the first run loaded is kept.
const loaded = { wasm: null, data: null };
let logged = [];
var Module = null;
function makeModule() {
  logged = [];
  return {
    canvas,
    // The first start waits for the player; Play again is the player's click.
    preInit: [() => { if (!page.started) Module.addRunDependency(kGesture); }],
    preRun: [() => { Module.ENV.SDL_EMSCRIPTEN_KEYBOARD_ELEMENT = '#canvas'; }],
    setStatusLine,
    holdFrame,
    printErr: (line) => {
      logged.push(line);
      console.error(line);
    },
    getPreloadedPackage: () => loaded.data.buffer,
    instantiateWasm: (imports, receiveInstance) => {
      WebAssembly.instantiate(loaded.wasm, imports).then((result) => {
        const instance = result.instance ?? result;
        if (result.module) loaded.wasm = result.module;
        receiveInstance(instance, loaded.wasm);
        page.ready = true;
        progress.textContent = '';
        if (page.wanted) begin();
      }, (error) => fail(() =>
        `The game's file quarmel-dodge.wasm could not be started (${blockedWhat() ?? error.message}).`));
      return {};
    },
    onExit: (status) => {
      page.ended = true;
      const last = logged.at(-1) ?? '';
      if (status === 0) {
        say('The game has ended. Play again, or reload the page to play again.', { again: true });
      } else if (/SDL_GL_CreateContext|SDL_CreateWindow/.test(last)) {
        say(cannotDraw(last));
      } else {
        say(`The game could not start: ${last || `status ${status}`}.`);
      }
    },
    onAbort: (what) => {
      page.ended = true;
      say(`The game stopped on an error (${what}). Reload the page to try again.`);
    },
  };
}

function runEngine() {
  Module = makeModule();
  const script = document.createElement('script');
  script.src = kEngine;
  script.addEventListener('error', () =>
    fail(() => `The game's file ${kEngine} could not be run (${blockedWhat() ?? 'it did not load'}).`));
  document.body.append(script);
  // Its element is not needed once it has run.
  script.addEventListener('load', () => script.remove());
}

againButton.addEventListener('click', () => {
  page.ended = false;
  page.ready = false;
  page.wanted = true;
  statusLine.shown = statusLine.latest = document.title;
  message.hidden = true;
  againButton.hidden = true;
  canvas.style.display = '';
  canvas.focus({ preventScroll: true });
  window.quarmelRuns = (window.quarmelRuns ?? 1) + 1;
  runEngine();
});

async function open() {
  if (location.protocol === 'file:') {
    say('This page was opened as a file, and browsers load no game from a file. To play, ' +
      'serve its folder from a web server, for example with "python3 -m http.server" in that ' +
      'folder, then open http://localhost:8000/ in the browser; or put the folder on a web site.');
    return;
  }
  const problem = webglProblem();
  if (problem) {
    say(cannotDraw(problem));
    return;
  }
  try {
    [loaded.wasm, loaded.data] = await Promise.all(kFiles.map(load));
  } catch (error) {
    say(error.message);
    return;
  }
  runEngine();
}
open();

// The site's service worker keeps the game's files, for play offline and to
// be installed. A host whose policy allows no worker still has the game.
if ('serviceWorker' in navigator && location.protocol !== 'file:') {
  navigator.serviceWorker.register('sw.js').catch(() => {});
}
