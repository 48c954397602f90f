// Starts the game in this page: checks what the browser can do, downloads the program and its
// pictures and sounds with a progress bar, keeps the data folder on IndexedDB, unlocks sound on
// the first tap and keeps the browser's own gestures off the game. Nothing leaves this origin.
"use strict";

(function () {
  const $ = (id) => document.getElementById(id);
  const params = new URLSearchParams(location.search);

  function fail(text) {
    const box = $("message");
    box.textContent = text;
    box.hidden = false;
    $("loading").hidden = true;
  }

  function webglWorks() {
    try {
      const c = document.createElement("canvas");
      return !!(c.getContext("webgl2") || c.getContext("webgl") || c.getContext("experimental-webgl"));
    } catch (e) {
      return false;
    }
  }

  if (typeof WebAssembly !== "object" || typeof WebAssembly.instantiate !== "function") {
    fail("This browser cannot run the game: it has no WebAssembly. A current Chrome, Firefox, Safari or Edge can.");
    return;
  }
  if (!webglWorks()) {
    fail("This browser cannot draw the game: WebGL is switched off or missing. Turn on hardware acceleration, or try another browser.");
    return;
  }

  // ---- the browser's own gestures stay off the game -----------------------------------------
  const stop = (e) => e.preventDefault();
  for (const type of ["touchstart", "touchmove", "touchend", "gesturestart", "dblclick", "contextmenu"]) {
    document.addEventListener(type, stop, {passive: false});
  }

  // ---- sound: browsers allow it only after a gesture; silent while hidden --------------------
  let unlocked = false;
  const audio = () => (window.Module && Module.SDL2 && Module.SDL2.audioContext) || null;
  function unlock() {
    unlocked = true;
    const ctx = audio();
    if (ctx && ctx.state === "suspended" && !document.hidden) ctx.resume();
  }
  for (const type of ["pointerdown", "touchend", "keydown"]) window.addEventListener(type, unlock, true);
  // SDL's audio hands its new context here: it stays silent until the first gesture, even in a
  // browser that would let it play at once, and unlock() starts it.
  window.autoResumeAudioContext = (ctx) => {
    if (!unlocked && ctx.state !== "suspended") ctx.suspend();
  };

  // ---- the data folder on IndexedDB ----------------------------------------------------------
  const DATA = "/data";
  let syncing = false, again = false, lastStamp = "";
  function stampOf(dir) {
    let s = "";
    for (const name of FS.readdir(dir)) {
      if (name === "." || name === "..") continue;
      const path = dir + "/" + name, st = FS.stat(path);
      s += FS.isDir(st.mode) ? stampOf(path) : path + ":" + st.size + ":" + (+st.mtime) + ";";
    }
    return s;
  }
  // Writes what changed since the last sync to IndexedDB; one sync at a time, the last change
  // always followed by one.
  function persist(force) {
    if (!window.FS || !Module.vantryDataMounted) return;
    if (syncing) { again = true; return; }
    let stamp;
    try { stamp = stampOf(DATA); } catch (e) { return; }
    if (!force && stamp === lastStamp) return;
    lastStamp = stamp;
    syncing = true;
    FS.syncfs(false, (err) => {
      syncing = false;
      if (err) console.warn("Progress could not be written to IndexedDB:", err);
      if (again) { again = false; persist(false); }
    });
  }

  document.addEventListener("visibilitychange", () => {
    const ctx = audio();
    if (document.hidden) {
      persist(true);
      if (ctx && ctx.state === "running") ctx.suspend();
    } else if (ctx && unlocked && ctx.state === "suspended") {
      ctx.resume();
    }
  });
  window.addEventListener("pagehide", () => persist(true));

  // ---- downloads with a progress bar -----------------------------------------------------------
  // The program and the menu's package come first; the other packages follow the menu's first
  // frame, behind it. A scene whose files are not in yet waits behind its black fade, the bar
  // over it, and loads once they are (Module.vantrySceneReady, asked by the game).
  let manifest = {files: {}};
  const done = {};
  let counted = [];  // the files the bar counts now
  function showProgress() {
    const sum = (get) => counted.reduce((a, n) => a + (get(n) || 0), 0);
    const total = sum((n) => manifest.files[n]), got = sum((n) => done[n]);
    const mb = (n) => (n / 1048576).toFixed(1);
    $("bar-done").style.width = total ? Math.min(100, (100 * got) / total).toFixed(1) + "%" : "0";
    $("bytes").textContent = total ? `${mb(got)} of ${mb(total)} MB` : `${mb(got)} MB`;
  }
  async function download(name) {
    const r = await fetch(name, {credentials: "same-origin"});
    if (!r.ok) throw new Error(`${name}: HTTP ${r.status}`);
    const reader = r.body.getReader(), parts = [];
    let length = 0;
    for (;;) {
      const {done: end, value} = await reader.read();
      if (end) break;
      parts.push(value);
      length += value.length;
      done[name] = length;
      showProgress();
    }
    const all = new Uint8Array(length);
    let at = 0;
    for (const p of parts) { all.set(p, at); at += p.length; }
    return all.buffer;
  }
  function script(src) {
    return new Promise((resolve, reject) => {
      const s = document.createElement("script");
      s.src = src;
      s.onload = resolve;
      s.onerror = () => reject(new Error(src + " did not load"));
      document.body.appendChild(s);
    });
  }
  const downloaded = new Map();
  // A package's script unpacks its data into the file system as it runs (at once when the game
  // is running already, else just before it starts).
  async function unpack(names) {
    const got = await Promise.all(names.map(download));
    names.forEach((name, i) => downloaded.set(name, got[i]));
    for (const name of names) await script(name.replace(/\.data$/, ".js"));
  }
  const FIRST = "assets-menu.data";
  let later = [], laterIn = false, holding = false;
  // One after another: each comes at the whole connection's speed, so none takes long enough
  // for a server to give up on it, and the first of them is in soonest.
  function fetchLater() {
    later.reduce((before, name) => before.then(() => unpack([name])), Promise.resolve()).then(() => {
      laterIn = true;
      if (holding) $("loading").hidden = true;
      holding = false;
    }, (e) => fail("The game could not be downloaded: " + e.message + ". Check the connection and reload the page."));
  }
  const menuScenes = new Set(["Loading", "Splash"]);
  function sceneReady(name) {
    if (laterIn || menuScenes.has(name)) return true;
    if (!holding) {
      holding = true;
      counted = later;
      showProgress();
      $("loading").hidden = false;
      console.log(`Scene ${name} waits for its pictures and sounds`);
    }
    return false;
  }

  const args = ["--data-dir", DATA, "--assets", "/assets",
    "--datetime-url", location.origin + "/qel_ws.php", "--location-url", location.origin + "/json"];
  if (params.has("offline") && params.get("offline") !== "0") args.push("--offline");
  if (params.has("mute") && params.get("mute") !== "0") args.push("--mute");

  window.Module = {
    canvas: $("canvas"),
    arguments: args,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    preRun: [() => {
      FS.mkdir(DATA);
      FS.mount(IDBFS, {}, DATA);
      addRunDependency("vantry-data");
      FS.syncfs(true, (err) => {
        if (err) console.warn("Saved progress could not be read from IndexedDB; playing without it:", err);
        Module.vantryDataMounted = !err;
        removeRunDependency("vantry-data");
      });
    }],
    // The last two seconds of frames' own times, in milliseconds, for checks and tests.
    vantryFrameMs: [],
    vantryFrame: (shown, seconds) => {
      const times = Module.vantryFrameMs;
      times.push(seconds * 1000);
      if (times.length > 120) times.shift();
      if (shown === 1) {
        // From the start of the page's navigation, as the browser counts it.
        Module.vantryFirstFrameMs = performance.now();
        $("loading").hidden = true;
        console.log(`First frame after ${Module.vantryFirstFrameMs.toFixed(0)} ms`);
        fetchLater();
      }
      persist(false);
    },
    vantrySceneReady: sceneReady,
    vantryEnded: (code) => {
      persist(true);
      fail(code === 0 ? "The game has ended. Reload the page to play again." : "The game stopped after an error. Reload the page to try again.");
    },
    onAbort: (what) => fail("The game stopped after an error: " + what),
  };
  // For checks from the page's console and for tests: the game's scene, clock and stage, and
  // where an object stands (fractions of the canvas from its top-left corner).
  window.vantryProbe = (name) => {
    const text = allocateUTF8(name || "");
    try {
      return JSON.parse(UTF8ToString(Module._vantry_probe(text)));
    } finally {
      Module._free(text);
    }
  };

  (async () => {
    try {
      const sizes = await (await fetch("sizes.txt", {credentials: "same-origin"})).text();
      for (const line of sizes.split("\n")) {
        const [name, bytes] = line.trim().split(/\s+/);
        if (name && bytes) manifest.files[name] = Number(bytes);
      }
      const packages = Object.keys(manifest.files).filter((n) => /^assets-[a-z]+\.data$/.test(n));
      later = packages.filter((n) => n !== FIRST);
      counted = ["vantry.wasm", FIRST];
      showProgress();
      Module.getPreloadedPackage = (name) => {
        const key = name.split("/").pop(), data = downloaded.get(key) || null;
        downloaded.delete(key);  // the file system holds it from here on
        return data;
      };
      const [wasm] = await Promise.all([download("vantry.wasm"), unpack([FIRST])]);
      Module.wasmBinary = wasm;
      await script("vantry.js");
    } catch (e) {
      fail("The game could not be downloaded: " + e.message + ". Check the connection and reload the page.");
    }
  })();
})();
