// The page around the browser build: scales the screen by a whole factor, starts the game on a
// click, a key or a gamepad button (which also lets the browser play its sound), shows the end
// of the game, and plays the scripted demo (index.html?demo) for the tests and the curious.
//
// ?demo plays demo.txt (the headless runner's input format) instead of the player's controls;
// ?capture=F1,F2,... keeps a copy of the screen of those frames; ?hold=F holds the game still
// after frame F until velmorine.release() is called. window.velmorine tells how it goes.
'use strict';

(function () {
  const params = new URLSearchParams(location.search);
  const demoMode = params.has('demo');
  const captureFrames = new Set(numberList(params.get('capture')));
  const holdFrame = Number(params.get('hold') || 0);
  const againKey = 'velmorine.playAgain';

  const canvas = document.getElementById('screen');
  const startCover = document.getElementById('start');
  const status = document.getElementById('status');

  // What the page knows about the game, for the player's page and for the tests.
  const velmorine = (window.velmorine = {
    phase: 'loading', // loading, ready, running, ended, failed
    frame: 0, // the last frame presented
    captures: {}, // frame: the screen's RGBA bytes, base64
    intervals: [], // ms between the ends of consecutive frames (demo only)
    busy: [], // ms the game held the thread in a frame before it slept (demo only)
    held: false,
    release() {
      velmorine.held = false;
      holding = false;
    },
  });
  let holding = false;
  let lastFrameEnd = 0;
  let demoChanges = null;

  function numberList(text) {
    return (text || '').split(',').filter(Boolean).map(Number);
  }

  // Whole-factor scaling: side by side with the controls when there is room, else above them.
  function fit() {
    const width = window.innerWidth - 40;
    const height = window.innerHeight - 40;
    const beside = Math.floor(Math.min((width - 360) / 320, height / 240));
    const above = Math.floor(Math.min(width / 320, height / 240));
    const scale = Math.max(1, beside >= 2 ? beside : above);
    document.documentElement.style.setProperty('--scale', String(scale));
  }
  fit();
  window.addEventListener('resize', fit);

  // The demo's lines: FRAME BUTTONS, each holding those raw buttons from that frame on.
  const buttonNames = ['UP', 'UPLEFT', 'LEFT', 'DOWNLEFT', 'DOWN', 'DOWNRIGHT', 'RIGHT', 'UPRIGHT',
    'START', 'SELECT', 'L', 'R', 'A', 'B', 'X', 'Y', 'VOLUP', 'VOLDOWN', 'CLICK'];
  function parseDemo(text) {
    const changes = [];
    for (const raw of text.split('\n')) {
      const words = raw.replace(/#.*/, '').trim().split(/\s+/).filter(Boolean);
      if (words.length === 0) continue;
      let mask = 0;
      if (words[1] !== '-') {
        for (const name of words[1].split('+')) {
          const b = /^\d+$/.test(name) ? Number(name) : buttonNames.indexOf(name.toUpperCase());
          if (b < 0 || b >= buttonNames.length) throw new Error('demo: unknown button ' + name);
          mask |= 1 << b;
        }
      }
      changes.push({ frame: Number(words[0]), mask });
    }
    return changes;
  }

  function demoButtons(frame) {
    if (!demoChanges) return -1;
    let mask = 0;
    for (const change of demoChanges) {
      if (change.frame > frame) break;
      mask = change.mask;
    }
    return mask;
  }

  function capture(frame) {
    const pixels = canvas.getContext('2d').getImageData(0, 0, 320, 240).data;
    let text = '';
    for (let i = 0; i < pixels.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, pixels.subarray(i, i + 0x8000));
    }
    velmorine.captures[frame] = btoa(text);
  }

  function resumeSound() {
    if (window.Module && Module.resumeSound) Module.resumeSound();
  }
  for (const type of ['keydown', 'mousedown', 'touchstart', 'pointerdown']) {
    document.addEventListener(type, resumeSound, true);
  }

  function start() {
    if (velmorine.phase !== 'ready') return;
    velmorine.phase = 'running';
    startCover.hidden = true;
    canvas.focus();
    Module.callMain([]);
  }
  startCover.addEventListener('click', start);
  document.addEventListener('keydown', function (event) {
    if (velmorine.phase === 'ready' && !event.repeat) {
      event.preventDefault();
      start();
    }
  });
  // A gamepad cannot unlock sound, but it can start the game.
  function watchPads() {
    if (velmorine.phase !== 'ready') return;
    for (const pad of navigator.getGamepads ? navigator.getGamepads() : []) {
      if (pad && pad.buttons.some((b) => b.pressed)) return start();
    }
    requestAnimationFrame(watchPads);
  }

  document.getElementById('again').addEventListener('click', function () {
    // A new start of the program; the game begins straight away, without the cover. The
    // settings stored at the end are still on their way to IndexedDB: a reload now would cut
    // the copy off, so it goes once every copy has settled.
    sessionStorage.setItem(againKey, '1');
    this.disabled = true;
    Module.saves.settled(() => location.assign(location.pathname));
  });
  // Leaving in the middle of a copy would lose the save: the browser asks first.
  window.addEventListener('beforeunload', function (event) {
    if (!window.Module || !Module.saves || !Module.saves.copying()) return;
    event.preventDefault();
    event.returnValue = ''; // what older browsers look for instead
  });

  function fail(what) {
    velmorine.phase = 'failed';
    document.getElementById('failure').textContent = String(what);
    document.getElementById('failed').hidden = false;
  }

  window.Module = {
    canvas,
    noInitialRun: true,
    // Sounds go to Web Audio straight from their files, not through <audio> elements.
    noAudioDecoding: true,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    setStatus(text) {
      if (text && velmorine.phase === 'loading') status.textContent = text;
    },
    onAbort: fail,
    onRuntimeInitialized() {
      velmorine.phase = 'ready';
      const again = sessionStorage.getItem(againKey) === '1';
      sessionStorage.removeItem(againKey);
      if (demoMode) {
        fetch('demo.txt')
          .then((response) => response.text())
          .then((text) => {
            demoChanges = parseDemo(text);
            start();
          })
          .catch(fail);
      } else if (again) {
        start();
      } else {
        status.textContent = 'Click or press a key to start';
        watchPads();
      }
    },
    // The game's own calls (web/library_velmorine.js).
    page: {
      demoButtons,
      framePresented(frame) {
        velmorine.frame = frame;
        if (captureFrames.has(frame)) capture(frame);
        if (frame === holdFrame) holding = true;
      },
      frameEnded(frame, busyMs) {
        if (!demoMode) return;
        const now = performance.now();
        if (lastFrameEnd) velmorine.intervals.push(now - lastFrameEnd);
        lastFrameEnd = now;
        if (busyMs >= 0) velmorine.busy.push(busyMs);
      },
      holding() {
        if (holding) velmorine.held = true;
        return holding;
      },
      gameEnded() {
        velmorine.phase = 'ended';
        document.getElementById('ended').hidden = false;
      },
    },
  };
})();
