// The on-screen controls: each button holds its key while any finger is on
// it, so several fingers steer and fire at once. Pointer events carry each
// finger separately, and a finger's events stay with the button it pressed.
'use strict';

(() => {
  for (const button of document.querySelectorAll('.pad button')) {
    const virtualKey = Number(button.dataset.key);
    const fingers = new Set();
    const source = 'touch:' + virtualKey;
    function lift(event) {
      if (!fingers.delete(event.pointerId) || fingers.size > 0) return;
      button.classList.remove('held');
      Module.webInput.release(source, virtualKey);
    }
    button.addEventListener('pointerdown', (event) => {
      event.preventDefault();
      fingers.add(event.pointerId);
      button.classList.add('held');
      Module.webInput.press(source, virtualKey);
      Module.web.unlockAudio();  // the first tap switches the sound on, as the first key does
    });
    button.addEventListener('pointerup', lift);
    button.addEventListener('pointercancel', lift);
    button.addEventListener('lostpointercapture', lift);
    // A click from a keyboard or a screen reader presses once.
    button.addEventListener('click', (event) => {
      if (event.detail !== 0) return;
      Module.webInput.press(source, virtualKey);
      Module.webInput.release(source, virtualKey);
      Module.web.unlockAudio();
    });
  }
})();
