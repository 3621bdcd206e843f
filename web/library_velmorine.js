// The page's side of the browser platform (src/platform/browser/browser.cpp): the saves kept in the
// browser's IndexedDB, sound unlocked by the player, and the calls that hand frames, the demo and
// the end of the game over to the page's hooks (Module.page, set by page.js). Without a page
// every hook is a no-op and the game simply plays.
mergeInto(LibraryManager.library, {
  $VelmorineSaves__deps: ['$FS', '$IDBFS'],
  $VelmorineSaves__postset: 'addOnPreRun(VelmorineSaves.mount);' +
      'Module["saves"] = {settled: VelmorineSaves.settled, read: VelmorineSaves.read,' +
      ' copying: VelmorineSaves.copying, copyNow: VelmorineSaves.copyNow, storeNow: VelmorineSaves.storeNow,' +
      ' shareCode: VelmorineSaves.shareCode};',
  $VelmorineSaves: {
    // The top folders the game writes into, each kept in IndexedDB (mount); its pictures and
    // sounds come packed with the page.
    dirs: [],
    syncing: false,
    again: false,
    waiting: [],

    // Before the game starts: the saved files come back from IndexedDB into the folders. The
    // program names them (its static data is there before it runs).
    mount: function() {
      var folders = [];
      for (var i = 0, name; (name = Module['_velmorine_save_folder'](i)); ++i) folders.push('/' + UTF8ToString(name));
      // A shared game is watched with folders of its own, in memory: the player's stay as they are.
      if (Module['watching']) {
        folders.forEach(function(dir) { FS.mkdir(dir); });
        return;
      }
      VelmorineSaves.dirs = folders.filter(function(dir) { return dir.indexOf('/', 1) < 0; });
      VelmorineSaves.dirs.forEach(function(dir) {
        FS.mkdir(dir);
        FS.mount(IDBFS, {}, dir);
      });
      addRunDependency('velmorine-saves');
      FS.syncfs(true, function(error) {
        // Without IndexedDB (a private window, a file: page) the game runs and forgets.
        if (error) err('Velmorine: saved files could not be loaded: ' + error);
        // The folders within them, as the game directory has them.
        folders.forEach(function(dir) {
          if (!FS.analyzePath(dir).exists) FS.mkdir(dir);
        });
        removeRunDependency('velmorine-saves');
      });
    },

    // After every store: the folders go back to IndexedDB. Stores come in bursts (a stage end
    // writes four files), so one copy runs at a time and a store meanwhile asks for another.
    store: function() {
      if (VelmorineSaves.syncing) {
        VelmorineSaves.again = true;
        return;
      }
      VelmorineSaves.syncing = true;
      FS.syncfs(false, function(error) {
        if (error) err('Velmorine: saved files could not be kept: ' + error);
        VelmorineSaves.syncing = false;
        if (VelmorineSaves.again) {
          VelmorineSaves.again = false;
          VelmorineSaves.store();
          return;
        }
        var waiting = VelmorineSaves.waiting;
        VelmorineSaves.waiting = [];
        waiting.forEach(function(callback) { callback(); });
      });
    },

    // Every saved file put to IndexedDB in one transaction, begun before this returns: a copy
    // (store) takes a few turns of the page before it writes, and a page being hidden on a phone
    // or closed may have none left. The copy still runs beside it and keeps the two alike.
    copyNow: function() {
      VelmorineSaves.dirs.forEach(function(dir) {
        var mount = FS.lookupPath(dir).node.mount;
        var db = IDBFS.dbs[mount.mountpoint];
        if (!db) return;
        IDBFS.getLocalSet(mount, function(error, local) {
          if (error) return;
          var files = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite').objectStore(IDBFS.DB_STORE_NAME);
          Object.keys(local.entries).forEach(function(path) {
            IDBFS.loadLocalEntry(path, function(error, entry) {
              if (!error) files.put(entry, path);
            });
          });
        });
      });
    },

    // What a quit would store, stored now (the page is being hidden or left), and its copy to
    // IndexedDB begun; 1 once stored. A store's fsync sleeps until IndexedDB has the folder, and a
    // call beside the game must not sleep (see aside): here it returns at once, and copyNow and a
    // copy after it do that work.
    storeNow: function() {
      var syncfs = IDBFS.syncfs;
      IDBFS.syncfs = null;
      var stored;
      try {
        stored = VelmorineSaves.aside(Module['_velmorine_store_now']);
      } finally {
        IDBFS.syncfs = syncfs;
      }
      if (stored) {
        VelmorineSaves.copyNow();
        VelmorineSaves.store();
      }
      return stored;
    },

    // The code of the link to the player's record's game (velmorine --share's), or null when
    // none is kept. The file is read beside whatever the game is doing.
    shareCode: function() {
      var code = VelmorineSaves.aside(Module['_velmorine_share_code']);
      return code ? UTF8ToString(code) : null;
    },

    // Runs a call into the program between the page's turns, while the game is asleep inside its
    // frame. The call must not sleep itself: a second sleep would take the place of the game's,
    // which would then wake to garbage. ASYNCIFY leaves the stack pointer where the sleep found
    // it: the frames the game will come back to lie above it, and nothing below it lives, down
    // to the end of the stack the runtime gave the program. The call runs there, if there is room
    // for it (past the end lie the program's globals), and the pointer is put back as the game
    // left it, even after a call that threw.
    aside: function(call) {
      var top = stackSave();
      var room = top - _emscripten_stack_get_end();
      if (room < VelmorineSaves.asideBytes) {
        err('Velmorine: ' + room + ' bytes of stack left beside the sleeping game, too few to call into it');
        return 0;
      }
      try {
        return call();
      } finally {
        stackRestore(top);
      }
    },
    // What a call aside may take: storing a replay and the settings went 12.4 KB below the game
    // sleeping in a store (measured by the browser test's painted stack), reading a replay for
    // its link less. The stack (web/CMakeLists.txt) has room for it below the game's frames.
    asideBytes: 32 * 1024,

    // Calls back once every store so far has reached IndexedDB.
    settled: function(callback) {
      if (VelmorineSaves.syncing) VelmorineSaves.waiting.push(callback);
      else callback();
    },

    // Whether a copy to IndexedDB is under way (leaving the page now would cut it off).
    copying: function() {
      return VelmorineSaves.syncing;
    },

    // A saved file's bytes, or null when there is none.
    read: function(path) {
      return FS.analyzePath(path).exists ? FS.readFile(path) : null;
    }
  },

  // The sounds that follow the start (Module.lateFiles, in the order wanted): the logo needs only
  // the program, the pictures and a few effects, so the rest is fetched one file at a time once
  // the program is ready, while the logo plays, and written into the game's folders as each
  // arrives. Until then the game hears from velmorine_data_coming that a sound is on its way,
  // and loads it when it is there. A fetch that fails (no network, nothing kept offline) is tried
  // again a little later, unless a newer build has taken the page's place: then the game goes on
  // without the sounds still to come.
  $VelmorineData__deps: ['$FS'],
  $VelmorineData__postset: 'VelmorineData.expect();',
  $VelmorineData: {
    coming: {},
    arrived: [],
    waiting: [],
    retryMs: 3000,
    expect: function() {
      var files = Module['lateFiles'] || [];
      files.forEach(function(file) { VelmorineData.coming[file] = true; });
      Module['dataComing'] = function() { return Object.keys(VelmorineData.coming); };
      Module['dataArrived'] = VelmorineData.arrived;
      Module['whenDataArrived'] = function(callback) {
        if (Object.keys(VelmorineData.coming).length === 0) callback();
        else VelmorineData.waiting.push(callback);
      };
      if (files.length) addOnInit(function() { VelmorineData.fetchFrom(files, 0); });
    },
    fetchFrom: function(files, index) {
      if (index >= files.length) {
        var waiting = VelmorineData.waiting;
        VelmorineData.waiting = [];
        waiting.forEach(function(callback) { callback(); });
        return;
      }
      var file = files[index];
      var address = Module['locateFile'] ? Module['locateFile'](file, '') : file;
      var gone = false;
      fetch(address).then(function(response) {
        // Another build took this page's place (sw.js): its files are not to be had again.
        gone = response.status === 410;
        if (!response.ok) throw new Error(file + ': ' + response.status);
        return response.arrayBuffer();
      }).then(function(bytes) {
        FS.mkdirTree('/' + file.slice(0, file.lastIndexOf('/')));
        FS.writeFile('/' + file, new Uint8Array(bytes));
        delete VelmorineData.coming[file];
        VelmorineData.arrived.push([file, performance.now()]);
        VelmorineData.fetchFrom(files, index + 1);
      }).catch(function(error) {
        if (gone) return err('Velmorine: ' + error + ', of a build no longer served here; the game goes on without it');
        err('Velmorine: ' + error + '; trying again');
        setTimeout(function() { VelmorineData.fetchFrom(files, index); }, VelmorineData.retryMs);
      });
    }
  },

  velmorine_data_coming__deps: ['$VelmorineData'],
  velmorine_data_coming: function(file) {
    var name = UTF8ToString(file);
    return VelmorineData.coming[name.charAt(0) === '/' ? name.slice(1) : name] ? 1 : 0;
  },

  // Browsers start sound only from a click, a tap or a key; the page calls resume on every one
  // of them until the sound runs, not just the first. Everything the game plays passes through
  // one gain of the page's, so muting leaves the game's own volume alone; a pause holds the
  // whole sound still, and it goes on from where it stood.
  $VelmorineSound__deps: ['$SDL', '$VelmorineClipSound'],
  $VelmorineSound__postset: 'VelmorineSound.watch();' +
      'Module["resumeSound"] = VelmorineSound.resume;' +
      'Module["soundState"] = VelmorineSound.state;' +
      'Module["muteSound"] = VelmorineSound.mute;' +
      'Module["holdSound"] = VelmorineSound.hold;' +
      'Module["soundStream"] = VelmorineSound.stream;',
  $VelmorineSound: {
    muted: false,
    held: false,
    master: null,

    // The game's SDL makes its audio context when the mixer opens; the page's gain goes in
    // between the context and its speakers as soon as it exists.
    watch: function() {
      var open = SDL.openAudioContext;
      SDL.openAudioContext = function() {
        // A clip at the game's own pace takes the sound on the game's clock instead.
        if (VelmorineClipSound.lastFrame && !SDL.audioContext) {
          SDL.audioContext = VelmorineClipSound.context();
          return;
        }
        open();
        var context = SDL.audioContext;
        if (!context || VelmorineSound.master) return;
        var master = context.createGain();
        master.connect(context.destination);
        master.gain.value = VelmorineSound.muted ? 0 : 1;
        VelmorineSound.master = master;
        // What the SDL connects to the speakers reaches this mix instead; a clip records the
        // mix, and so keeps the game's sound while the page is muted.
        var mix = context.createGain();
        mix.connect(master);
        VelmorineSound.mix = mix;
        Object.defineProperty(context, 'destination', {value: mix});
        // The SDL's own unlock resumes the sound on the first key or tap, paused or not.
        context.addEventListener('statechange', function() {
          if (VelmorineSound.held && context.state === 'running') context.suspend();
        });
        if (VelmorineSound.held) context.suspend();
      };
    },
    resume: function() {
      var context = SDL.audioContext;
      if (context && context.state === 'suspended' && !VelmorineSound.held) context.resume();
    },
    // The game's sound as a stream to record, or null before the sound opens.
    stream: function() {
      var mix = VelmorineSound.mix;
      if (!mix) return null;
      var recorded = mix.context.createMediaStreamDestination();
      mix.connect(recorded);
      return recorded.stream;
    },
    mix: null,
    mute: function(muted) {
      VelmorineSound.muted = !!muted;
      if (VelmorineSound.master) VelmorineSound.master.gain.value = muted ? 0 : 1;
    },
    hold: function(held) {
      VelmorineSound.held = !!held;
      var context = SDL.audioContext;
      // The state read here may be a moment old: a resume the SDL's unlock asked for on the
      // same tap may still be pending, or a suspend asked for by the last pause. Either call
      // queues behind what is pending, so the last one asked for is the state that stays.
      if (!context || context.state === 'closed') return;
      if (held) context.suspend();
      else context.resume();
    },
    // Whether the browser lets the page sound (running) and a decoded piece of music is playing.
    state: function() {
      var music = SDL.music.audio;
      return {
        context: SDL.audioContext ? SDL.audioContext.state : 'none',
        music: !!(music && !music.paused && music.webAudioNode),
        gain: VelmorineSound.master ? VelmorineSound.master.gain.value : null
      };
    }
  },

  // A clip recorded at the game's own pace (page.js) has the game's sound on the game's clock:
  // the SDL builds its Web Audio graph in an offline context, which starts, stops and changes the
  // volume of each sound at the time of the frame that asked for it (16 ms a frame, from frame 0)
  // and is rendered once the clip's last frame is shown. The player hears nothing meanwhile: the
  // game runs faster than it would sound.
  $VelmorineClipSound__postset: 'Module["clipSound"] = {record: VelmorineClipSound.record,' +
      ' decoding: function() { return VelmorineClipSound.decoding; }, render: VelmorineClipSound.render};',
  $VelmorineClipSound: {
    lastFrame: 0, // the clip's last frame; 0 while no clip takes the sound
    frame: 0, // the last frame shown
    decoding: 0,
    offline: null,
    rate: 48000, // 768 samples a frame
    frameSeconds: 0.016,

    // Before the program starts: its sound goes to the clip until lastFrame.
    record: function(lastFrame) {
      VelmorineClipSound.lastFrame = lastFrame;
    },
    // What the SDL asks for now happens as the frame after the last one shown begins.
    now: function() {
      return (VelmorineClipSound.frame + 1) * VelmorineClipSound.frameSeconds;
    },
    // The part of an audio context the SDL's mixer uses; every node is the offline context's own,
    // its times moved to the game's.
    context: function() {
      var clip = VelmorineClipSound;
      var offline = new OfflineAudioContext(2, Math.round((clip.lastFrame + 1) * clip.frameSeconds * clip.rate), clip.rate);
      clip.offline = offline;
      return {
        sampleRate: clip.rate,
        state: 'running',
        destination: offline.destination,
        get currentTime() { return clip.now(); },
        resume: function() { return Promise.resolve(); },
        suspend: function() { return Promise.resolve(); },
        addEventListener: function() {},
        createPanner: function() { return offline.createPanner(); },
        createGain: function() {
          var node = offline.createGain();
          var gain = node.gain;
          // Setting a gain's value takes effect at the context's time, which for an offline
          // context that has not started is always 0.
          Object.defineProperty(node, 'gain', {value: {
            get value() { return gain.value; },
            set value(volume) { gain.setValueAtTime(volume, clip.now()); }
          }});
          return node;
        },
        createBufferSource: function() {
          var node = offline.createBufferSource();
          var start = node.start, stop = node.stop;
          node.start = function(when, offset) { start.call(node, clip.now(), offset || 0); };
          node.stop = function() { stop.call(node, clip.now()); };
          return node;
        },
        // Decoded at the clip's rate; the game is held meanwhile (page.js), so that a sound
        // starts on the frame that asked for it however long its decoding took.
        decodeAudioData: function(bytes, decoded, failed) {
          clip.decoding++;
          offline.decodeAudioData(bytes).then(function(buffer) {
            clip.decoding--;
            decoded(buffer);
          }, function(error) {
            clip.decoding--;
            if (failed) failed(error);
          });
        }
      };
    },
    // The game's sound from the start of frame `first` to the end of frame `last`, as an
    // AudioBuffer; null when the game never opened its sound.
    render: function(first, last) {
      var clip = VelmorineClipSound, offline = clip.offline;
      if (!offline) return Promise.resolve(null);
      var perFrame = Math.round(clip.frameSeconds * clip.rate);
      return offline.startRendering().then(function(whole) {
        var buffer = new AudioBuffer({numberOfChannels: whole.numberOfChannels,
          length: (last - first + 1) * perFrame, sampleRate: clip.rate});
        for (var c = 0; c < whole.numberOfChannels; ++c) {
          buffer.copyToChannel(whole.getChannelData(c).subarray(first * perFrame, (last + 1) * perFrame), c);
        }
        return buffer;
      });
    }
  },

  velmorine_own_pace: function() {
    var page = Module['page'];
    return page && page.ownPace && page.ownPace() ? 1 : 0;
  },

  velmorine_page_behind: function() {
    var page = Module['page'];
    return page && page.behind && page.behind() ? 1 : 0;
  },

  velmorine_demo_buttons: function(frame) {
    var page = Module['page'];
    return page && page.demoButtons ? page.demoButtons(frame) : -1;
  },

  // Comes with every build, and so brings the page's sound unlock along.
  velmorine_frame_presented__deps: ['$VelmorineSound', '$VelmorineClipSound'],
  velmorine_frame_presented: function(frame) {
    VelmorineClipSound.frame = frame;
    var page = Module['page'];
    if (page && page.framePresented) page.framePresented(frame);
  },

  velmorine_frame_ended: function(frame, busyMs, buttons) {
    var page = Module['page'];
    if (page && page.frameEnded) page.frameEnded(frame, busyMs, buttons);
  },

  velmorine_holding: function() {
    var page = Module['page'];
    return page && page.holding && page.holding() ? 1 : 0;
  },

  velmorine_paused: function() {
    var page = Module['page'];
    return page && page.paused && page.paused() ? 1 : 0;
  },

  velmorine_page_buttons: function() {
    var page = Module['page'];
    return page && page.takeButtons ? page.takeButtons() : 0;
  },

  velmorine_file_stored__deps: ['$VelmorineSaves'],
  velmorine_file_stored: function(path) {
    VelmorineSaves.store();
    var page = Module['page'];
    if (page && page.fileStored) page.fileStored(UTF8ToString(path));
  },

  velmorine_volume_changed: function(volume) {
    var page = Module['page'];
    if (page && page.volumeChanged) page.volumeChanged(volume);
  },

  velmorine_game_ended: function() {
    var page = Module['page'];
    if (page && page.gameEnded) page.gameEnded();
  }
});
