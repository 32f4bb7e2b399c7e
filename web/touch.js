// SPDX-License-Identifier: MIT
// Touch play. The game itself follows the fingers on its canvas (SDL's touch
// events): holding the left or the right half moves there. The page adds a
// touch help line and two buttons, New game and Mute, which send R and M into
// the canvas as the Full screen button sends F11. All of it shows only where
// there is touch: a desktop page stays as it is.
'use strict';
(() => {
  const kTouchQuery = '(any-pointer: coarse)';
  const root = document.documentElement;

  function showTouchControls() {
    if (root.classList.contains('touch')) return;
    root.classList.add('touch');
    document.getElementById('touch-help').hidden = false;
    document.getElementById('touch-only').hidden = false;
  }
  // Some browsers report neither a coarse pointer nor touch points: there
  // the first touch shows the controls.
  if (matchMedia(kTouchQuery).matches || navigator.maxTouchPoints > 0) {
    showTouchControls();
  } else {
    window.addEventListener('touchstart', showTouchControls, { capture: true, passive: true, once: true });
    matchMedia(kTouchQuery).addEventListener('change', (query) => query.matches && showTouchControls());
  }

  // No long-press menu over the game, on its covers either.
  document.getElementById('stage').addEventListener('contextmenu', (event) => {
    if (root.classList.contains('touch')) event.preventDefault();
  });

  for (const [id, key, code, keyCode] of [['new-game', 'r', 'KeyR', 82], ['mute', 'm', 'KeyM', 77]]) {
    const button = document.getElementById(id);
    // The canvas keeps the focus, and with it the keys.
    button.addEventListener('mousedown', (event) => event.preventDefault());
    button.addEventListener('click', () => sendKeyToGame(key, code, keyCode));
  }
})();
