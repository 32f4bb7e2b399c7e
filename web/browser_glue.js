// SPDX-License-Identifier: MIT
// What the browser needs beyond emscripten's own libraries, linked into the
// game's JavaScript with --js-library.

addToLibrary({
  // SDL's buffer swap hands control back to the browser with a sleep of 0 ms,
  // which a timer ends long before the next picture is shown. Swap interval 1
  // means one swap per display frame, so that sleep lasts until the browser's
  // next animation frame. Other sleeps keep their timer.
  //
  // main returns from inside one of these sleeps, and emscripten then ends
  // nothing: its status is taken here, and the program exits with it, which
  // lets the page know (Module.onExit).
  emscripten_sleep__deps: ['$safeSetTimeout', '$callUserCallback', '$exitJS'],
  emscripten_sleep__async: true,
  emscripten_sleep: (ms) => Asyncify.handleSleep((wakeUp) => {
    if (!Asyncify.asyncPromiseHandlers) {
      Asyncify.whenDone().then((status) => callUserCallback(() => exitJS(status)));
    }
    if (ms === 0) {
      requestAnimationFrame(() => wakeUp());
    } else {
      safeSetTimeout(wakeUp, ms);
    }
  }),
});
