// The page around the browser build: scales the screen by a whole factor of device pixels,
// starts the game on a tap, a click, a key or a gamepad button (which also lets the browser play
// its sound), draws touch controls around the game on a touch screen, pauses, mutes, goes full
// screen, keeps itself for offline play (sw.js), shows the end of the game, and plays the
// scripted demo (index.html?demo) for the tests and the curious.
//
// ?demo plays demo.txt (the headless runner's input format) instead of the player's controls;
// ?capture=F1,F2,... keeps a copy of the screen of those frames; ?hold=F holds the game still
// after frame F until velmorine.release() is called. window.velmorine tells how it goes.
'use strict';

(function () {
  // What was left uncaught, for the tests: inside another site's frame, where a browser may refuse
  // the page a service worker or more, the page must go on without throwing.
  const uncaught = [];
  window.addEventListener('error', (event) => uncaught.push(String(event.message)));
  window.addEventListener('unhandledrejection', (event) => uncaught.push('unhandled rejection: ' + event.reason));
  const params = new URLSearchParams(location.search);
  const demoMode = params.has('demo');
  const captureFrames = new Set(numberList(params.get('capture')));
  const holdFrame = Number(params.get('hold') || 0);
  const againKey = 'velmorine.playAgain';
  const handOverKey = 'velmorine.handOver';
  const handOverMs = 10000;
  const touchKey = 'velmorine.touchControls';
  const version = document.documentElement.dataset.version || '';
  // A shared game (index.html#r=CODE, the code velmorine --share prints): the page plays it to
  // its result and stores nothing of the player's. The fragment never reaches a server. With
  // "&clip" after the code, the page also records it as a video to save.
  // Whatever follows "#r=" is the program's to judge, an empty code too: a link cut short or
  // with a character too many is then damaged and said so, never played as the player's page.
  const fragment = new URLSearchParams(location.hash.slice(1));
  const watching = fragment.has('r');
  const watchCode = fragment.get('r') || '';
  const clipWanted = watching && fragment.has('clip');
  // The watched game's result on show: its stage (2 frames), 1800 game frames and 100 of the
  // result's 125.
  const watchEndFrame = 2 + 1800 + 100;

  const canvas = document.getElementById('screen');
  const startCover = document.getElementById('start');
  const status = document.getElementById('status');
  const progress = document.getElementById('progress');
  const pausedCover = document.getElementById('paused');
  const pauseButton = document.getElementById('pause-button');
  const muteButton = document.getElementById('mute-button');
  const fullButton = document.getElementById('full-button');
  const touchButton = document.getElementById('touch-button');
  const helpButton = document.getElementById('help-button');

  // Raw button ids, the same as the keyboard's: the stick's four ways here, the buttons' in their
  // data-button (index.html).
  const UP = 0, LEFT = 2, DOWN = 4, RIGHT = 6;
  const QUIT_CHORD = (1 << 8) | (1 << 10) | (1 << 11); // Start + L + R

  // What the page knows about the game, for the player's page and for the tests.
  const velmorine = (window.velmorine = {
    phase: 'loading', // loading, ready, running, ended, watched, failed, elsewhere (another tab plays)
    frame: 0, // the last frame presented
    paused: false,
    muted: false,
    volume: null, // the last volume the player set, in per cent, once set
    touch: false, // the touch controls are shown
    captures: {}, // frame: the screen's RGBA bytes, base64
    sampled: [], // [frame, raw buttons the game's input saw held], for frames with any
    intervals: [], // ms between the ends of consecutive frames (demo only)
    busy: [], // ms the game held the thread in a frame before it slept (demo only)
    held: false,
    uncaught,
    sharedLink: null, // the link Share last gave, or null where it had none to give
    offline: 'not yet', // the service worker: not yet asked for, none (not here), registered, or refused: why
    hold() {
      holding = true;
    },
    release() {
      velmorine.held = false;
      holding = false;
    },
  });
  let holding = false;
  let lastFrameEnd = 0;
  let demoChanges = null;
  let quitAsked = false;

  function numberList(text) {
    return (text || '').split(',').filter(Boolean).map(Number);
  }

  // ---- Screen size --------------------------------------------------------------------------

  // The game's 320x240 pixels are drawn at a whole number of device pixels each, as large as the
  // room allows: every pixel stays a sharp square on a phone's dense screen as on a monitor.
  // Without touch controls the screen sits beside the help when there is room, else above it;
  // with them, above the controls (portrait) or between them (landscape).
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const width = window.innerWidth;
    const height = window.innerHeight;
    const landscape = width > height;
    document.body.classList.toggle('landscape', velmorine.touch && landscape);
    // On its side a phone puts the record and a shared link beside the game (index.html).
    const sideways = velmorine.touch && landscape;
    const bar = document.querySelector('.bar').offsetHeight + 16 +
      (sideways ? 0 : document.getElementById('records').offsetHeight + document.getElementById('shared').offsetHeight);
    let scale;
    if (velmorine.touch) {
      // Room for thumbs: a band below the screen, or a column each side.
      const roomW = landscape ? width - 2 * 150 : width;
      const roomH = landscape ? height - bar : height - bar - 240;
      scale = Math.floor(Math.min((roomW * ratio) / 320, (roomH * ratio) / 240));
    } else {
      const roomW = width - 40;
      const roomH = height - 40 - bar;
      const beside = Math.floor(Math.min(((roomW - 460) * ratio) / 320, (roomH * ratio) / 240));
      const above = Math.floor(Math.min((roomW * ratio) / 320, (roomH * ratio) / 240));
      scale = beside >= 2 * ratio ? beside : above;
    }
    scale = Math.max(1, scale);
    const root = document.documentElement.style;
    root.setProperty('--screen-w', (320 * scale) / ratio + 'px');
    root.setProperty('--screen-h', (240 * scale) / ratio + 'px');
    velmorine.scale = scale;
    // Layout keeps sizes in 64ths of a CSS pixel, which 1280 device pixels at 3 a CSS pixel are
    // not: the canvas keeps 320x240 CSS pixels and a transform scales it, so that it covers
    // exactly its device pixels (its place is snapped to them when painted).
    canvas.style.transform = 'scale(' + scale / ratio + ')';
  }

  // ---- Touch controls -----------------------------------------------------------------------

  // Every finger (or a mouse button) on the controls or the screen is followed; the buttons
  // held are those under the fingers now, so a finger slid from one button to the next lets go
  // of the first and presses the second, as on a real pad. A button pressed and let go between
  // two frames is latched until the game's next look.
  const pointers = new Map(); // pointer id: {x, y}, or null for a touch the page itself took
  let touchHeld = 0;
  let touchLatched = 0;

  function dpadButtons(dpad, x, y) {
    const box = dpad.getBoundingClientRect();
    const dx = x - (box.left + box.width / 2);
    const dy = y - (box.top + box.height / 2);
    const radius = box.width / 2;
    // The middle is dead, so a resting thumb holds nothing; each way covers 3/8 of the turn,
    // so the diagonals between them hold two.
    if (Math.hypot(dx, dy) < radius * 0.22) return 0;
    const angle = Math.atan2(dy, dx); // 0 is right, positive is down
    const near = (centre) => Math.abs(Math.atan2(Math.sin(angle - centre), Math.cos(angle - centre))) < (Math.PI * 3) / 8;
    let mask = 0;
    if (near(0)) mask |= 1 << RIGHT;
    if (near(Math.PI / 2)) mask |= 1 << DOWN;
    if (near(Math.PI)) mask |= 1 << LEFT;
    if (near(-Math.PI / 2)) mask |= 1 << UP;
    return mask;
  }

  // The button under a point: the d-pad by its direction, a face button by the nearest centre
  // within its cluster (so the gaps between them belong to one), Start and Select by their area.
  function buttonsAt(x, y) {
    const element = document.elementFromPoint(x, y);
    if (!element) return 0;
    const dpad = element.closest('.dpad');
    if (dpad) return dpadButtons(dpad, x, y);
    const face = element.closest('.face');
    if (face) {
      let best = null;
      let bestDistance = Infinity;
      for (const button of face.querySelectorAll('[data-button]')) {
        const box = button.getBoundingClientRect();
        const d = Math.hypot(x - (box.left + box.width / 2), y - (box.top + box.height / 2));
        if (d < bestDistance) {
          best = button;
          bestDistance = d;
        }
      }
      return best ? 1 << Number(best.dataset.button) : 0;
    }
    const button = element.closest('.pad [data-button]');
    return button ? 1 << Number(button.dataset.button) : 0;
  }

  function updateTouch() {
    let held = 0;
    for (const point of pointers.values()) {
      if (point) held |= buttonsAt(point.x, point.y);
    }
    touchLatched |= held & ~touchHeld;
    touchHeld = held;
    for (const button of document.querySelectorAll('.pad [data-button]')) {
      button.classList.toggle('pressed', ((held >> Number(button.dataset.button)) & 1) === 1);
    }
    for (const [bit, name] of [[UP, 'up'], [LEFT, 'left'], [DOWN, 'down'], [RIGHT, 'right']]) {
      document.querySelector('.dpad .' + name).classList.toggle('pressed', ((held >> bit) & 1) === 1);
    }
  }

  function onControls(target) {
    return target instanceof Element && !!target.closest('.pad, .screen') && !target.closest('button');
  }
  // The page's own buttons and the help answer a finger as a click, paused or not.
  function onPageUi(target) {
    return target instanceof Element && !!target.closest('button, aside');
  }

  document.addEventListener('pointerdown', function (event) {
    if (velmorine.phase !== 'running') return;
    // In the pause a tap anywhere but on the page's own buttons goes on; that finger presses
    // nothing until it is lifted.
    if (velmorine.paused) {
      if (onPageUi(event.target)) return;
      event.preventDefault();
      pointers.set(event.pointerId, null);
      // Outside the help a tap closes it and leaves the pause on show: the player, still
      // reading, has no finger on the controls yet.
      if (helpOpen()) showHelp(false);
      else resume();
      return;
    }
    if (!onControls(event.target)) return;
    // A mouse must not select or focus; a finger is held by touch-action and touchstart instead,
    // since Firefox drops every further finger's pointer events once one pointerdown is cancelled.
    if (event.pointerType !== 'touch') event.preventDefault();
    pointers.set(event.pointerId, { x: event.clientX, y: event.clientY });
    updateTouch();
  }, { passive: false });
  document.addEventListener('pointermove', function (event) {
    const point = pointers.get(event.pointerId);
    if (!point) return;
    point.x = event.clientX;
    point.y = event.clientY;
    updateTouch();
  });
  function lift(event) {
    if (!pointers.has(event.pointerId)) return;
    pointers.delete(event.pointerId);
    updateTouch();
  }
  document.addEventListener('pointerup', lift);
  document.addEventListener('pointercancel', lift);
  // No long-press menu, no text selection, no scrolling or zooming by a finger on the game.
  document.addEventListener('contextmenu', function (event) {
    if (onControls(event.target)) event.preventDefault();
  });
  // A cancelled touchstart is never made a click, so the page's buttons and the help keep theirs;
  // elsewhere the finger belongs to the game (or, paused, to going on).
  document.addEventListener('touchstart', function (event) {
    if (velmorine.phase !== 'running' || onPageUi(event.target)) return;
    if (onControls(event.target) || velmorine.paused) event.preventDefault();
  }, { passive: false });
  document.addEventListener('touchmove', function (event) {
    if (velmorine.phase === 'running' && !(event.target instanceof Element && event.target.closest('aside'))) {
      event.preventDefault();
    }
  }, { passive: false });

  // The page's buttons for the game, read once a frame: the fingers' and the quit the pause
  // asked for (Start+L+R, the quit chord: the game stores its settings and ends).
  function takeButtons() {
    const buttons = touchHeld | touchLatched | (quitAsked ? QUIT_CHORD : 0);
    touchLatched = 0;
    return buttons;
  }

  function showTouch(shown, remember) {
    velmorine.touch = shown;
    document.body.classList.toggle('touch', shown);
    touchButton.setAttribute('aria-pressed', String(shown));
    if (remember) localStorage.setItem(touchKey, shown ? 'shown' : 'hidden');
    if (!shown) {
      pointers.clear();
      updateTouch();
    }
    showHelp(false);
    fit();
  }
  const touchScreen = navigator.maxTouchPoints > 0 || matchMedia('(pointer: coarse)').matches;
  const touchChoice = localStorage.getItem(touchKey);
  touchButton.addEventListener('click', () => showTouch(!velmorine.touch, true));

  function helpOpen() {
    return document.body.classList.contains('help-open');
  }
  function showHelp(shown) {
    document.body.classList.toggle('help-open', shown);
    helpButton.setAttribute('aria-expanded', String(shown));
    if (shown) pause();
  }
  helpButton.addEventListener('click', () => showHelp(!helpOpen()));
  document.getElementById('help-close').addEventListener('click', () => showHelp(false));

  // ---- Pause and sound ----------------------------------------------------------------------

  // While paused the game waits inside its frame: no frame passes, no play time is counted, the
  // sound holds where it was. It goes on only when the player says so, also after the tab was
  // hidden and shown again.
  function pause() {
    if (velmorine.phase !== 'running' || velmorine.paused || quitAsked) return;
    velmorine.paused = true;
    pausedCover.hidden = false;
    pauseButton.setAttribute('aria-pressed', 'true');
    pauseButton.textContent = 'Go on';
    pointers.clear();
    updateTouch();
    if (window.Module && Module.holdSound) Module.holdSound(true);
  }
  function resume() {
    if (!velmorine.paused) return;
    velmorine.paused = false;
    pausedCover.hidden = true;
    pauseButton.setAttribute('aria-pressed', 'false');
    pauseButton.textContent = 'Pause';
    showHelp(false);
    if (window.Module && Module.holdSound) Module.holdSound(false);
    canvas.focus();
  }
  function quit() {
    quitAsked = true;
    resume();
  }
  pauseButton.addEventListener('click', () => (velmorine.paused ? resume() : pause()));
  document.getElementById('go-on').addEventListener('click', resume);
  document.getElementById('quit').addEventListener('click', quit);
  // A phone may drop a hidden page without a word, and a closed tab is gone: a result on show is
  // stored at once as the quit would store it, and its copy to IndexedDB begins. Nothing else
  // changes: shown again, the game is where it was, and its decide stores the same once more.
  function keepResult() {
    if (watching) return;
    if (velmorine.phase === 'running' && Module.saves) Module.saves.storeNow();
  }
  document.addEventListener('visibilitychange', function () {
    if (!document.hidden) return;
    if (!demoMode) pause();
    keepResult();
  });
  window.addEventListener('pagehide', keepResult);

  // The sound button says what a press does. For a moment after + or - it shows the volume
  // instead, as the desktop's caption does.
  const volumeShownMs = 1500;
  let volumeShown = 0;
  function showSound() {
    muteButton.textContent = volumeShown ? 'Volume ' + velmorine.volume + '%' : velmorine.muted ? 'Unmute' : 'Mute';
  }
  function mute(muted) {
    velmorine.muted = muted;
    document.body.classList.toggle('muted', muted);
    showSound();
    if (window.Module && Module.muteSound) Module.muteSound(muted);
  }
  muteButton.addEventListener('click', () => mute(!velmorine.muted));
  function volumeChanged(volume) {
    // The game's 0-128 as a player reads a volume.
    velmorine.volume = Math.floor((volume * 100 + 64) / 128);
    clearTimeout(volumeShown);
    volumeShown = setTimeout(function () {
      volumeShown = 0;
      showSound();
    }, volumeShownMs);
    showSound();
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
      return;
    }
    document.documentElement
      .requestFullscreen({ navigationUI: 'hide' })
      .then(function () {
        // A phone turned on its side shows the game larger; where the browser lets the page
        // lock the turn, it does so in full screen.
        if (velmorine.touch && screen.orientation && screen.orientation.lock) {
          screen.orientation.lock('landscape').catch(() => {});
        }
      })
      .catch(() => {});
  }
  if (document.fullscreenEnabled) fullButton.addEventListener('click', toggleFullScreen);
  else fullButton.hidden = true;
  document.addEventListener('fullscreenchange', function () {
    fullButton.textContent = document.fullscreenElement ? 'Leave full screen' : 'Full screen';
    fit();
  });

  // Keys typed into a text field (a pasted link) are the field's alone.
  function typing(event) {
    return event.target instanceof HTMLInputElement && !event.target.readOnly;
  }
  for (const type of ['keyup', 'keypress']) {
    window.addEventListener(type, (event) => typing(event) && event.stopImmediatePropagation(), true);
  }

  // The page's keys come before the game's and never reach it: P and Escape pause, M mutes; in
  // the pause Escape closes an open help, else Escape or Q quit, any other key goes on (the game
  // sees none of them).
  window.addEventListener('keydown', function (event) {
    if (typing(event)) return void event.stopImmediatePropagation();
    if (velmorine.phase !== 'running' || event.ctrlKey || event.altKey || event.metaKey) return;
    const key = event.key.toLowerCase();
    if (['tab', 'shift', 'control', 'alt', 'meta', 'capslock'].includes(key)) return;
    let taken = true;
    if (velmorine.paused) {
      if (key === 'escape' && helpOpen()) showHelp(false);
      else if (key === 'escape' || key === 'q') quit();
      else if (key === 'm') mute(!velmorine.muted);
      else if (!event.repeat) resume();
    } else if (key === 'p' || key === 'escape') {
      if (!event.repeat) pause();
    } else if (key === 'm') {
      if (!event.repeat) mute(!velmorine.muted);
    } else {
      taken = false;
    }
    if (taken) {
      event.preventDefault();
      event.stopImmediatePropagation();
    }
  }, true);

  // ---- The record ---------------------------------------------------------------------------

  // The stage's record as the stored settings hold it (1024 little-endian words; the game keeps
  // the stage's record in word 308, and 99 until a game has beaten it), shown under the game.
  const RECORD_WORD = 308;
  const NO_RECORD_YET = 99;
  const recordLine = document.getElementById('record');
  function showRecord() {
    if (watching) return;
    const settings = window.Module && Module.saves && Module.saves.read('/save/config');
    if (!settings || settings.length < 4096) {
      recordLine.textContent = 'No record yet';
      return;
    }
    const record = new DataView(settings.buffer, settings.byteOffset).getInt32(RECORD_WORD * 4, true);
    recordLine.textContent = record >= NO_RECORD_YET ? 'No record yet' : 'Record: ' + record;
    // The game that set it can be shared once its replay is kept, and once the program runs:
    // it makes the code.
    const kept = programRuns && record < NO_RECORD_YET && !!Module.saves.read(REPLAY_PATH);
    if (kept === shareButton.hidden) {
      shareButton.hidden = clipButton.hidden = !kept;
      fit();
    }
  }

  // ---- Sharing and clips --------------------------------------------------------------------

  // Share gives the link to the game watched, or to the game that set the player's record: the
  // system's share sheet where there is one, else the clipboard; the link stays on show to copy.
  const REPLAY_PATH = '/replay/0/replay_data_j0.dat';
  const shareButton = document.getElementById('share-button');
  const clipButton = document.getElementById('clip-button');
  const shared = document.getElementById('shared');
  const shareLink = document.getElementById('share-link');
  const shareSaid = document.getElementById('share-said');
  function sharedCode() {
    return watching ? watchCode : (window.Module && Module.saves && Module.saves.shareCode()) || '';
  }
  // This page's own address with a game's code: where its clip is recorded.
  function gameLink(code) {
    return location.origin + location.pathname + '#r=' + code;
  }
  // The page a shared link opens: the game's public page where the build names one, else this
  // page's own address, but only where it is the browser's page itself. A game host shows the
  // page in a frame of its own page, from an address of its files that is no place to send a
  // friend, and the host's own address is not the page's to read.
  function publicPage() {
    const page = document.documentElement.dataset.page;
    if (page) return page;
    return window.top === window ? location.origin + location.pathname : null;
  }
  function copyLink(link) {
    shareLink.focus();
    shareLink.select();
    if (!navigator.clipboard || !navigator.clipboard.writeText) return 'Copy the link above.';
    return navigator.clipboard.writeText(link).then(
      () => 'Link copied.',
      () => 'Copy the link above.'
    );
  }
  shareButton.addEventListener('click', function () {
    const code = sharedCode();
    if (!code) return;
    const page = publicPage();
    const link = page === null ? null : page + '#r=' + code;
    velmorine.sharedLink = link;
    shareLink.value = link || code;
    shared.hidden = false;
    shareSaid.textContent = '';
    fit();
    if (!link) {
      shareLink.focus();
      shareLink.select();
      shareSaid.textContent = 'This game has no page of its own to link to, only the code: ' +
        'Watch a shared game, in the help, plays it.';
      return;
    }
    const sheet = navigator.share && (!navigator.canShare || navigator.canShare({ url: link }));
    const said = sheet
      ? navigator.share({ title: 'Velmorine', text: 'Watch my game of Velmorine', url: link }).then(
          () => 'Shared.',
          (error) => (error && error.name === 'AbortError' ? '' : copyLink(link))
        )
      : copyLink(link);
    Promise.resolve(said).then((text) => (shareSaid.textContent = text));
  });
  // A clip is recorded while the game plays back: a page watching it plays it again with
  // "&clip"; the player's own page opens it in a tab of its own, the game in this one left as it is.
  clipButton.addEventListener('click', function () {
    const code = sharedCode();
    if (!code) return;
    if (watching) location.hash = 'r=' + code + '&clip';
    else window.open(gameLink(code) + '&clip', '_blank');
  });
  // A shared game is sent on or recorded only once the program has taken its link: a damaged
  // one would only travel further.
  function showSharing() {
    if (watching) {
      shareButton.hidden = false;
      clipButton.hidden = clipWanted;
      fit();
    } else {
      showRecord();
    }
  }

  // A link or a bare code pasted in the help opens as a link would. Only the code is taken (the
  // text after "#r=" up to its options), as it was pasted: a damaged one is the program's to
  // say, as of a damaged link.
  document.getElementById('watch-form').addEventListener('submit', function (event) {
    event.preventDefault();
    const pasted = document.getElementById('watch-input').value.trim();
    if (!pasted) return;
    const mark = pasted.indexOf('#r=');
    const code = (mark >= 0 ? pasted.slice(mark + 3) : pasted).split('&')[0];
    const hash = '#r=' + encodeURIComponent(code);
    if (!location.search && location.hash === hash) location.reload();
    else location.assign(location.pathname + hash);
  });

  // The clip: the game's screen at 3x, pixels kept square, and its sound, from the first frame
  // to the result. Where the browser has WebCodecs and plays the WebM it would make, every frame
  // is encoded with the game's own time (16 ms a frame, whenever the page showed it) and the game
  // runs at its own pace, as fast as the encoder takes its frames: the clip lasts as long as the
  // game, however busy the machine. Its sound is rendered on the same clock
  // (library_velmorine.js) and encoded as Opus. Elsewhere MediaRecorder records the page as it
  // plays: frames go in one by one as the game shows them, so the clip keeps the page's pace, and
  // a busy machine makes it longer than the game. A pause holds either.
  const CLIP_SCALE = 3;
  const CLIP_W = 320 * CLIP_SCALE;
  const CLIP_H = 240 * CLIP_SCALE;
  const FRAME_US = 16000;
  const KEY_FRAMES_EVERY = 125; // 2 s: a player seeks to the key frame before
  // VP8 first: Firefox's VP9 encoder took a fifth of the game's pace here, its VP8 four fifths.
  const clipCodecs = [['vp8', 'V_VP8', 'vp8'], ['vp09.00.10.08', 'V_VP9', 'vp9']];
  const clipTypes = ['video/webm;codecs=vp9,opus', 'video/webm;codecs=vp8,opus', 'video/webm',
    'video/mp4;codecs=avc1.42E01E,mp4a.40.2', 'video/mp4'];
  const clipSaid = document.getElementById('clip-said');
  let clip = null;
  // How this page records its clip, decided before the program starts (the game's sound and pace
  // follow from it): {encoder: 'webcodecs', video, audio (null: no sound)}, or {encoder:
  // 'mediarecorder'}. Undefined until known.
  let clipWay = clipWanted ? undefined : null;
  const clipWayKnown = clipWanted ? chooseClipWay().then((way) => (clipWay = way)) : Promise.resolve();
  function chooseClipWay() {
    const recorder = { encoder: 'mediarecorder' };
    // The player must be able to play the file: asked first, which in WebKitGTK also starts its
    // media framework, without which its first WebCodecs call kills the page's process.
    const player = document.createElement('video');
    if (!window.VideoEncoder || !window.VideoFrame || !player.canPlayType('video/webm')) return Promise.resolve(recorder);
    const video = (i) => {
      if (i >= clipCodecs.length) return Promise.resolve(null);
      const [codec, id, name] = clipCodecs[i];
      // Realtime: the encoder's quicker settings.
      const config = { codec, width: CLIP_W, height: CLIP_H, bitrate: 2500000, framerate: 1e6 / FRAME_US,
        latencyMode: 'realtime' };
      const playable = player.canPlayType('video/webm;codecs=' + name + ',opus');
      return VideoEncoder.isConfigSupported(config).then(
        (answer) => (answer.supported && playable ? { config, id, name } : video(i + 1)),
        () => video(i + 1));
    };
    const audioConfig = { codec: 'opus', sampleRate: 48000, numberOfChannels: 2, bitrate: 128000, opus: { frameDuration: 20000 } };
    const audio = window.AudioEncoder && window.AudioData && window.OfflineAudioContext
      ? AudioEncoder.isConfigSupported(audioConfig).then((answer) => (answer.supported ? audioConfig : null), () => null)
      : Promise.resolve(null);
    return Promise.all([video(0), audio]).then(([video, audio]) =>
      video ? { encoder: 'webcodecs', video, audio } : recorder);
  }
  const ownPace = () => !!clipWay && clipWay.encoder === 'webcodecs';

  function startClip(frame) {
    const big = document.createElement('canvas');
    big.width = CLIP_W;
    big.height = CLIP_H;
    const context = big.getContext('2d');
    context.imageSmoothingEnabled = false;
    const made = { big, context, first: frame, frames: 0, startMs: performance.now() };
    if (ownPace()) {
      made.chunks = [];
      made.failed = null;
      made.encoder = new VideoEncoder({
        output: (chunk) => made.chunks.push(blockOf(chunk, Math.round(chunk.timestamp / 1000))),
        error: (error) => (made.failed = made.failed || error),
      });
      made.encoder.configure(clipWay.video.config);
      const type = 'video/webm;codecs=' + clipWay.video.name + (clipWay.audio ? ',opus' : '');
      velmorine.clip = { type, encoder: 'webcodecs', state: 'recording' };
      clipSaid.textContent = 'Recording the clip at the game’s own pace…';
      return made;
    }
    const type = window.MediaRecorder && clipTypes.find((t) => MediaRecorder.isTypeSupported(t));
    if (!type || !big.captureStream) {
      clipSaid.textContent = 'This browser cannot record a clip.';
      return null;
    }
    const stream = big.captureStream(0);
    const sound = Module.soundStream();
    if (sound) sound.getAudioTracks().forEach((track) => stream.addTrack(track));
    const recorder = new MediaRecorder(stream, { mimeType: type, videoBitsPerSecond: 4000000 });
    Object.assign(made, { recorder, track: stream.getVideoTracks()[0], chunks: [] });
    recorder.ondataavailable = (event) => event.data.size && made.chunks.push(event.data);
    recorder.onstop = () => saveClip(made, new Blob(made.chunks, { type: recorder.mimeType || type }));
    recorder.start(1000);
    velmorine.clip = { type: recorder.mimeType || type, encoder: 'mediarecorder', state: 'recording' };
    clipSaid.textContent = 'Recording the clip…';
    return made;
  }
  function clipFrame(frame) {
    if (clip === null) clip = startClip(frame) || false;
    if (!clip || clip.done || (clip.recorder && clip.recorder.state !== 'recording')) return;
    clip.context.drawImage(canvas, 0, 0, CLIP_W, CLIP_H);
    clip.frames += 1;
    clip.endMs = performance.now();
    if (clip.encoder) {
      const index = frame - clip.first;
      const picture = new VideoFrame(clip.big, { timestamp: index * FRAME_US, duration: FRAME_US });
      clip.encoder.encode(picture, { keyFrame: index % KEY_FRAMES_EVERY === 0 });
      picture.close();
    } else if (clip.track.requestFrame) {
      clip.track.requestFrame();
    }
    if (frame !== watchEndFrame) return;
    clip.done = true;
    if (clip.encoder) finishClip(clip);
    else clip.recorder.stop();
  }
  // The game waits while the encoder is more than a few frames behind (every frame waiting is
  // 2.8 MB), and while a sound it asked for is being decoded.
  function clipBehind() {
    if (!ownPace() || (clip && clip.done)) return false;
    return Module.clipSound.decoding() > 0 || (!!clip && clip.encoder.encodeQueueSize > 6);
  }

  // The last frame encoded: the sound is rendered and encoded, and the file made.
  function finishClip(made) {
    clipSaid.textContent = 'Making the clip…';
    const last = watchEndFrame;
    made.encoder.flush()
      .then(() => {
        made.encoder.close();
        if (made.failed) throw made.failed;
        return clipWay.audio ? Module.clipSound.render(made.first, last) : null;
      })
      .then((sound) => (sound ? encodeSound(sound) : null))
      .then(function (audio) {
        made.sound = !!audio;
        const blob = webm(clipWay.video.id, made.chunks, audio);
        saveClip(made, blob);
      })
      .catch(function (error) {
        clipSaid.textContent = 'The clip could not be made: ' + error;
        velmorine.clip.state = 'failed';
        velmorine.clip.error = String(error);
      });
  }

  // Opus packets of 20 ms each, stamped by the samples before them: the sound starts with the
  // clip's first frame and keeps step with its pictures whatever times an encoder gives them.
  function encodeSound(buffer) {
    const packets = [];
    let head = null;
    let failed = null;
    const encoder = new AudioEncoder({
      output(chunk, metadata) {
        const description = metadata && metadata.decoderConfig && metadata.decoderConfig.description;
        if (description && !head) head = new Uint8Array(description.buffer || description, description.byteOffset || 0, description.byteLength);
        packets.push(blockOf(chunk, packets.length * 20));
      },
      error: (error) => (failed = failed || error),
    });
    encoder.configure(clipWay.audio);
    const channels = buffer.numberOfChannels;
    const piece = 48000;
    for (let at = 0; at < buffer.length; at += piece) {
      const length = Math.min(piece, buffer.length - at);
      const planes = new Float32Array(length * channels);
      for (let c = 0; c < channels; c++) planes.set(buffer.getChannelData(c).subarray(at, at + length), c * length);
      const data = new AudioData({ format: 'f32-planar', sampleRate: buffer.sampleRate, numberOfFrames: length,
        numberOfChannels: channels, timestamp: Math.round((at * 1e6) / buffer.sampleRate), data: planes });
      encoder.encode(data);
      data.close();
    }
    return encoder.flush().then(function () {
      encoder.close();
      if (failed) throw failed;
      return { packets, head: opusHead(head, channels) };
    });
  }
  // The encoder's own Opus header where it gives one (its pre-skip is the samples to drop at the
  // start), else one without a pre-skip.
  function opusHead(given, channels) {
    if (given && given.length >= 19 && String.fromCharCode(...given.subarray(0, 8)) === 'OpusHead') return given;
    const head = new Uint8Array(19);
    head.set([...'OpusHead'].map((c) => c.charCodeAt(0)));
    const view = new DataView(head.buffer);
    head[8] = 1;
    head[9] = channels;
    view.setUint32(12, 48000, true);
    return head;
  }

  // ---- The clip's file (WebM) ---------------------------------------------------------------

  // A WebM file of our own making (Matroska's EBML elements): its header, the segment's info with
  // its duration, the two tracks, then the blocks in time order in clusters, one from each key
  // frame of the picture. No cues: a player reads it from the start.
  function blockOf(chunk, ms) {
    const data = new Uint8Array(chunk.byteLength);
    chunk.copyTo(data);
    return { ms, key: chunk.type === 'key', data };
  }
  // A number in the shortest size field that holds it (all ones would mean "unknown").
  function ebmlSize(n) {
    let length = 1;
    while (n >= 2 ** (7 * length) - 1) length++;
    const bytes = new Uint8Array(length);
    for (let i = length - 1, v = n; i >= 0; i--, v = Math.floor(v / 256)) bytes[i] = v % 256;
    bytes[0] |= 0x80 >> (length - 1);
    return bytes;
  }
  function bigEndian(n, length) {
    const bytes = new Uint8Array(length);
    for (let i = length - 1, v = n; i >= 0; i--, v = Math.floor(v / 256)) bytes[i] = v % 256;
    return bytes;
  }
  // An element as a list of byte arrays: its id (which carries its own length), its size, its
  // body (byte arrays and other elements).
  function element(id, ...body) {
    const parts = body.flat();
    const size = parts.reduce((sum, part) => sum + part.length, 0);
    return [bigEndian(id, Math.ceil(Math.log2(id + 1) / 8)), ebmlSize(size), ...parts];
  }
  function uintElement(id, n) {
    let length = 1;
    while (n >= 2 ** (8 * length)) length++;
    return element(id, bigEndian(n, length));
  }
  function floatElement(id, x) {
    const bytes = new Uint8Array(8);
    new DataView(bytes.buffer).setFloat64(0, x);
    return element(id, bytes);
  }
  const textElement = (id, text) => element(id, new TextEncoder().encode(text));

  function webm(videoId, video, audio) {
    const tracks = [element(0xae, uintElement(0xd7, 1), uintElement(0x73c5, 1), uintElement(0x83, 1),
      uintElement(0x9c, 0), textElement(0x86, videoId), uintElement(0x23e383, FRAME_US * 1000),
      element(0xe0, uintElement(0xb0, CLIP_W), uintElement(0xba, CLIP_H)))];
    const blocks = video.map((block) => Object.assign({ track: 1, end: block.ms + FRAME_US / 1000 }, block));
    if (audio) {
      const head = audio.head;
      const preSkip = head[10] | (head[11] << 8);
      const delayMs = (preSkip * 1000) / 48000;
      tracks.push(element(0xae, uintElement(0xd7, 2), uintElement(0x73c5, 2), uintElement(0x83, 2),
        uintElement(0x9c, 0), textElement(0x86, 'A_OPUS'), element(0x63a2, head),
        uintElement(0x56aa, Math.round(delayMs * 1e6)), uintElement(0x56bb, 80000000),
        element(0xe1, floatElement(0xb5, 48000), uintElement(0x9f, head[9]))));
      // The packets' sound begins after the pre-skip: a player drops that much first.
      for (const packet of audio.packets) blocks.push(Object.assign({ track: 2, end: packet.ms + 20 - delayMs }, packet, { key: true }));
    }
    // In time order, the picture first: each cluster opens on a key frame.
    blocks.sort((a, b) => a.ms - b.ms || a.track - b.track);
    const clusters = [];
    let cluster = null;
    for (const block of blocks) {
      // A block's time is kept relative to its cluster's, in 16 bits.
      if (!cluster || (block.track === 1 && block.key) || block.ms - cluster.ms > 30000) {
        cluster = { ms: block.ms, body: [uintElement(0xe7, block.ms)] };
        clusters.push(cluster);
      }
      const header = new Uint8Array(4);
      header[0] = 0x80 | block.track;
      new DataView(header.buffer).setInt16(1, block.ms - cluster.ms);
      header[3] = block.key ? 0x80 : 0;
      cluster.body.push(element(0xa3, header, block.data));
    }
    const duration = blocks.reduce((most, block) => Math.max(most, block.end), 0);
    const header = element(0x1a45dfa3, uintElement(0x4286, 1), uintElement(0x42f7, 1), uintElement(0x42f2, 4),
      uintElement(0x42f3, 8), textElement(0x4282, 'webm'), uintElement(0x4287, 4), uintElement(0x4285, 2));
    const info = element(0x1549a966, uintElement(0x2ad7b1, 1000000), floatElement(0x4489, duration),
      textElement(0x4d80, 'Velmorine'), textElement(0x5741, 'Velmorine'));
    const segment = element(0x18538067, info, element(0x1654ae6b, ...tracks),
      ...clusters.map((c) => element(0x1f43b675, ...c.body)));
    return new Blob(header.concat(segment), { type: 'video/webm' });
  }

  function saveClip(made, blob) {
    const extension = /mp4/.test(blob.type) ? 'mp4' : 'webm';
    const name = 'velmorine-clip.' + extension;
    const address = URL.createObjectURL(blob);
    const link = document.createElement('a');
    link.href = address;
    link.download = name;
    link.textContent = 'Save the clip again';
    document.body.appendChild(link);
    link.click();
    link.remove();
    const size = ' (' + (blob.size / 1e6).toFixed(1) + ' MB).';
    clipSaid.textContent = 'The clip is saved as ' + name + size + (made.encoder
      ? made.sound ? '' : ' It has no sound: this browser cannot encode it.'
      : ' It was recorded as the page played it: a busy machine makes it last longer than the game.');
    Object.assign(velmorine.clip, {
      state: 'saved', address, bytes: blob.size, frames: made.encoder ? made.chunks.length : made.frames,
      firstFrame: made.first, lastFrame: watchEndFrame, sound: made.encoder ? made.sound : true,
      // From the first frame's start to the last one's end, as the page played them.
      playedSeconds: (made.endMs - made.startMs) / 1000 + FRAME_US / 1e6,
    });
    // The file's own length: a recorder's WebM names none, so the player seeks past its end.
    const video = document.createElement('video');
    video.muted = true;
    video.preload = 'metadata';
    video.onloadedmetadata = function () {
      if (isFinite(video.duration)) return void (velmorine.clip.seconds = video.duration);
      video.ontimeupdate = function () {
        video.ontimeupdate = null;
        velmorine.clip.seconds = video.duration;
      };
      video.currentTime = 1e6;
    };
    video.onerror = () => (velmorine.clip.seconds = -1);
    video.src = address;
  }

  // ---- Demo and captures --------------------------------------------------------------------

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

  // ---- Starting and ending ------------------------------------------------------------------

  function resumeSound() {
    if (window.Module && Module.resumeSound) Module.resumeSound();
  }
  for (const type of ['keydown', 'mousedown', 'touchstart', 'touchend', 'pointerdown', 'click']) {
    document.addEventListener(type, resumeSound, true);
  }

  // What the program says on its way to its first frame, and whether it got there (its Share
  // code is made from then on).
  let programSaid = null;
  let programRuns = false;
  function start() {
    if (velmorine.phase !== 'ready') return;
    velmorine.phase = 'running';
    startCover.hidden = true;
    canvas.focus();
    programSaid = [];
    // The code goes as a link: the program reads a link by its "#r=" and judges all that
    // follows, where a bare code with a character too many (a chat's "." or ")") or too few
    // would be taken for a file's name.
    Module.callMain(watching ? ['--replay', '#r=' + watchCode] : []);
    const said = programSaid;
    programSaid = null;
    // The program first sleeps after its first frame is shown: back here before one, it has
    // ended, and what it said is all the player can be told.
    if (velmorine.phase !== 'running') return;
    if (velmorine.frame === 0) return void fail(said.map((line) => line.replace(/^velmorine: /, '')).join(' ') ||
      'The game ended before it began.');
    programRuns = true;
    showSharing();
  }
  function watched() {
    velmorine.phase = 'watched';
    holding = true;
    document.getElementById('watched').hidden = false;
    document.getElementById('play-yourself').focus();
  }
  const playYourself = () => location.assign(location.pathname);
  document.getElementById('play-yourself').addEventListener('click', playYourself);
  document.getElementById('failed-play').addEventListener('click', playYourself);
  // Another shared game pasted over this one's address: the page starts again with it.
  window.addEventListener('hashchange', () => location.reload());
  startCover.addEventListener('click', start);
  document.addEventListener('keydown', function (event) {
    if (velmorine.phase === 'ready' && !event.repeat && !['Tab', 'Shift'].includes(event.key)) {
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
    Module.saves.settled(function () {
      localStorage.setItem(handOverKey, String(Date.now()));
      location.assign(location.pathname);
    });
  });
  // Leaving in the middle of a copy would lose the save: the browser asks first.
  window.addEventListener('beforeunload', function (event) {
    if (!window.Module || !Module.saves || !Module.saves.copying()) return;
    event.preventDefault();
    event.returnValue = ''; // what older browsers look for instead
  });

  // A shared game that cannot be shown leads on to the player's own page, and nothing of it
  // is offered to send on.
  function fail(what) {
    velmorine.phase = 'failed';
    document.getElementById('failure').textContent = String(what);
    document.getElementById('failed').hidden = false;
    if (!watching) return;
    document.getElementById('failed-title').textContent = 'A shared game';
    shareButton.hidden = clipButton.hidden = shared.hidden = true;
    const onward = document.getElementById('failed-play');
    onward.hidden = false;
    onward.focus();
    fit();
  }

  // The loader reports "Downloading data... (got/total)"; the player sees a share of it.
  function setStatus(text) {
    if (!text || velmorine.phase !== 'loading') return;
    const bytes = /\((\d+)\/(\d+)\)/.exec(text);
    if (bytes && Number(bytes[2]) > 0) {
      const share = Math.floor((100 * Number(bytes[1])) / Number(bytes[2]));
      progress.value = share;
      status.textContent = 'Loading… ' + share + '%';
    } else {
      status.textContent = 'Loading…';
    }
  }

  // The pictures and sounds come gzip-compressed (a quarter smaller, whatever the host), are
  // unpacked here and handed to the program's loader; a browser that cannot unpack them lets the
  // loader fetch them as they are.
  const suffix = version ? '?v=' + version : '';
  let unpacked = null;
  function loadProgram() {
    const script = document.createElement('script');
    script.src = 'velmorine.js' + suffix;
    script.onerror = () => fail('The game could not be loaded: is the network there?');
    document.body.appendChild(script);
  }
  function loadData() {
    return fetch('velmorine.data.gz' + suffix).then(function (response) {
      if (!response.ok) throw new Error('velmorine.data.gz: ' + response.status);
      const total = Number(response.headers.get('Content-Length')) || 0;
      let got = 0;
      const counted = response.body.pipeThrough(new TransformStream({
        transform(chunk, out) {
          got += chunk.length;
          if (total) setStatus('(' + got + '/' + total + ')');
          out.enqueue(chunk);
        },
      }));
      return new Response(counted.pipeThrough(new DecompressionStream('gzip'))).arrayBuffer();
    });
  }
  if (typeof DecompressionStream === 'function' && version) {
    loadData().then((data) => (unpacked = data), (error) => console.warn('Velmorine: ' + error)).then(loadProgram);
  } else {
    loadProgram();
  }

  // One tab plays at a time: two games on the same saves would store over each other's records.
  // The lock is held for as long as the page lives. A tab that finds it taken says so and waits;
  // once the other tab lets go, it starts afresh with the saves that tab left.
  //
  // "Play again" reloads its tab, which lets go of the lock for a moment, and a waiting tab is
  // first in line for it. So the tab playing again marks the time of its reload (handOverKey,
  // shared by the tabs) and its new page takes the lock over (steal); a waiting tab handed the
  // lock while that mark is fresh keeps it for that page and goes on waiting once it is taken.
  // Should the page never come (its tab closed meanwhile), the waiting tab plays after all.
  const playingAgain = sessionStorage.getItem(againKey) === '1' && handOverLeft() > 0;
  let leaving = false;
  window.addEventListener('pagehide', () => (leaving = true));
  // Watching uses no saves of the player's, and so no lock either.
  let savesHeld = navigator.locks && !watching ? null : true; // null: not known yet
  const savesKnown = new Promise((known) => {
    if (!navigator.locks || watching) return known();
    navigator.locks.request('velmorine-saves', playingAgain ? { steal: true } : { ifAvailable: true }, (lock) => {
      savesHeld = lock !== null;
      known();
      if (!savesHeld) {
        waitForSaves();
        return null;
      }
      if (playingAgain) localStorage.removeItem(handOverKey);
      return new Promise(() => {});
    }).catch(function () {
      // Taken over before this page's game began (by a tab playing again): it waits instead. A
      // page being left may see its lock end so too, and asks for nothing more.
      if (leaving || velmorine.phase === 'running' || velmorine.phase === 'ended') return;
      savesHeld = false;
      if (velmorine.phase === 'ready') elsewhere();
      waitForSaves();
    });
  });
  function handOverLeft() {
    const left = Number(localStorage.getItem(handOverKey)) + handOverMs - Date.now();
    return left > 0 && left <= handOverMs ? left : 0;
  }
  function waitForSaves() {
    let kept = 0;
    navigator.locks.request('velmorine-saves', function () {
      const left = handOverLeft();
      if (!left) return void location.reload();
      return new Promise((done) => {
        kept = setTimeout(() => done(location.reload()), left);
      });
    }).catch(function () {
      clearTimeout(kept);
      if (!leaving) waitForSaves();
    });
  }
  function elsewhere() {
    velmorine.phase = 'elsewhere';
    startCover.disabled = true;
    progress.hidden = false;
    status.textContent = 'The game is open in another tab. Close it there to play here.';
  }

  window.Module = {
    canvas,
    watching,
    getPreloadedPackage(name, size) {
      const data = unpacked && unpacked.byteLength === size ? unpacked : null;
      unpacked = null;
      return data;
    },
    noInitialRun: true,
    // Sounds go to Web Audio straight from their files, not through <audio> elements.
    noAudioDecoding: true,
    // The sounds that follow the start, fetched while the logo plays (library_velmorine.js).
    lateFiles: [@VELMORINE_LATE_FILES@],
    // The program and its data of this page's own build, never another's (sw.js).
    locateFile: (path) => path + suffix,
    print: (text) => console.log(text),
    printErr(text) {
      console.warn(text);
      if (programSaid) programSaid.push(String(text));
    },
    setStatus,
    onAbort: fail,
    onRuntimeInitialized() {
      if (savesHeld === null) return void savesKnown.then(window.Module.onRuntimeInitialized);
      if (!savesHeld) return elsewhere();
      if (clipWay === undefined) return void clipWayKnown.then(window.Module.onRuntimeInitialized);
      // At its own pace the game would reach its stage before a sound still on its way: the
      // clip starts once all are here.
      if (ownPace() && Module.dataComing().length) return void Module.whenDataArrived(window.Module.onRuntimeInitialized);
      if (ownPace()) Module.clipSound.record(watchEndFrame);
      velmorine.phase = 'ready';
      progress.hidden = true;
      showRecord();
      fit();
      // The offline copy is made once the sounds that follow the start are here: its worker then
      // finds every file in the browser's cache instead of fetching them a second time beside
      // the page, on a link that has no bandwidth to spare.
      Module.whenDataArrived(keepOffline);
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
        const how = velmorine.touch || touchScreen ? 'Tap or press a key' : 'Click or press a key';
        const what = clipWanted ? ' to record a clip of the shared game' : watching ? ' to watch the shared game' : ' to start';
        status.textContent = how + what;
        startCover.disabled = false;
        startCover.focus();
        watchPads();
      }
    },
    // The game's own calls (web/library_velmorine.js).
    page: {
      demoButtons,
      paused: () => velmorine.paused,
      ownPace,
      behind: clipBehind,
      takeButtons,
      framePresented(frame) {
        velmorine.frame = frame;
        if (captureFrames.has(frame)) capture(frame);
        if (frame === holdFrame) holding = true;
        if (clipWanted) clipFrame(frame);
        if (watching && frame === watchEndFrame) watched();
      },
      frameEnded(frame, busyMs, buttons) {
        if (buttons) {
          velmorine.sampled.push([frame, buttons]);
          if (velmorine.sampled.length > 4000) velmorine.sampled.splice(0, 1000);
        }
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
      volumeChanged,
      fileStored(path) {
        if (path === 'save/config' || '/' + path === REPLAY_PATH) showRecord();
      },
      gameEnded() {
        velmorine.phase = 'ended';
        velmorine.paused = false;
        pausedCover.hidden = true;
        document.getElementById('ended').hidden = false;
        document.getElementById('again').focus();
        takeOver();
      },
    },
  };

  // ---- Offline ------------------------------------------------------------------------------

  // The service worker keeps this build for the next visit, network or none. A newer build
  // found meanwhile takes over only while no game runs: before the start the page loads it at
  // once, after the end the next "Play again" does.
  let waitingWorker = null;
  function takeOver() {
    if (waitingWorker && velmorine.phase !== 'running') waitingWorker.postMessage('take over');
  }
  // Registered once the game is loaded, so that the copy it keeps is made from the browser's
  // cache instead of a second download competing with the first.
  function keepOffline() {
    if (!workers || !version) {
      velmorine.offline = 'none';
      return;
    }
    workers.register('sw.js').then(function (registration) {
      velmorine.offline = 'registered';
      function watch(worker) {
        if (!worker) return;
        const check = function () {
          if (worker.state === 'installed' && workers.controller) {
            waitingWorker = worker;
            takeOver();
          }
        };
        worker.addEventListener('statechange', check);
        check();
      }
      watch(registration.waiting);
      registration.addEventListener('updatefound', () => watch(registration.installing));
    }).catch(function (error) {
      velmorine.offline = 'refused: ' + error;
      console.warn('Velmorine: no offline copy: ' + error);
    });
  }
  // A frame in another site's page may be refused service workers, and a browser may throw at the
  // very look: the game then plays on without an offline copy.
  let workers = null;
  try {
    workers = navigator.serviceWorker || null;
  } catch (error) {
    console.warn('Velmorine: no offline copy: ' + error);
  }
  if (workers) {
    const controlled = !!workers.controller;
    workers.addEventListener('controllerchange', function () {
      if (controlled && (velmorine.phase === 'loading' || velmorine.phase === 'ready')) location.reload();
    });
  }

  // A button clicked or tapped gives the keys back to the game (Enter is its Start).
  for (const button of document.querySelectorAll('.bar button')) {
    button.addEventListener('click', function (event) {
      if (event.detail > 0 && velmorine.phase === 'running') canvas.focus();
    });
  }

  if (touchChoice ? touchChoice === 'shown' : touchScreen) showTouch(true, false);
  else fit();
  window.addEventListener('resize', fit);
})();
