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
      // A page may hold the game at a frame's start (Module.holdFrame keeps
      // the wake-up for later).
      requestAnimationFrame(() => Module.holdFrame?.(wakeUp) || wakeUp());
    } else {
      safeSetTimeout(wakeUp, ms);
    }
  }),

  // SDL sets the title only when its text changes; the page may take the
  // status line itself (Module.setStatusLine), to show it its own way.
  emscripten_set_window_title__deps: ['$UTF8ToString'],
  emscripten_set_window_title: (title) => {
    const text = UTF8ToString(title);
    if (Module.setStatusLine) {
      Module.setStatusLine(text);
    } else {
      document.title = text;
    }
  },
});
