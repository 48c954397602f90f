// The browser build in headless Chromium, served by vantry-service from its own origin: the page
// loads without a console error and draws the menu; consent, Play and a whole stage are played by
// taps (touch events, then the mouse in a fresh profile); a reload mid-stage resumes the stage; a
// hidden tab stops the game clock; no request leaves the origin; a browser without WebGL is told
// so. The transferred sizes, the time to the first menu frame and the frame times mid-stage are
// printed against the goals.
//
// usage: node web.test.mjs --build DIR --page DIR [--shots DIR]
import { spawn, execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { chromium } from 'playwright-core';

const args = Object.fromEntries(
  process.argv.slice(2).reduce((pairs, a, i, all) => (a.startsWith('--') ? [...pairs, [a.slice(2), all[i + 1]]] : pairs), []));
const build = resolve(args.build ?? 'build/release');
const pageDir = resolve(args.page ?? 'build/web/page');
const shots = args.shots ? resolve(args.shots) : null;
if (shots) mkdirSync(shots, { recursive: true });

const GOALS = { firstFrameMs: 3000, initialBytes: 5 * 1048576, totalBytes: 30 * 1048576 };
let passed = 0;
const failures = [];
const check = (ok, what) => { if (ok) passed++; else { failures.push(what); console.log(`FAIL ${what}`); } };
const mb = (n) => (n / 1048576).toFixed(2) + ' MB';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function startService() {
  return new Promise((done, fail) => {
    const child = spawn(join(build, 'vantry-service'), ['--port', '0', '--web', pageDir],
      { stdio: ['ignore', 'pipe', 'ignore'] });
    const timer = setTimeout(() => { child.kill('SIGKILL'); fail(new Error('vantry-service did not start')); }, 30000);
    createInterface({ input: child.stdout }).on('line', (line) => {
      const m = /^listening on .*:(\d+)$/.exec(line);
      if (m) { clearTimeout(timer); done({ child, origin: `http://127.0.0.1:${m[1]}` }); }
    });
    child.on('exit', (code) => { clearTimeout(timer); fail(new Error(`vantry-service exited with ${code}`)); });
  });
}

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  return execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'], { encoding: 'utf8' }).trim();
}

// Chromium with its background services off (this machine has no network), drawing WebGL in software.
async function launch(extra = []) {
  return chromium.launch({
    executablePath: chromiumPath(),
    args: ['--disable-background-networking', '--disable-component-update', '--no-first-run', '--disable-sync',
      '--disable-quic', '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
      '--autoplay-policy=user-gesture-required', ...extra],
  });
}

// One page of the game, with what it logs, requests and transfers recorded.
async function openGame(browser, origin, { touch, query = '' }) {
  const context = await browser.newContext({
    viewport: { width: 405, height: 720 }, deviceScaleFactor: 2, hasTouch: touch, isMobile: touch,
  });
  const page = await context.newPage();
  const log = { errors: [], outside: [], responses: [], warnings: [] };
  page.on('console', (m) => {
    if (m.type() === 'error') log.errors.push(m.text());
    else if (m.type() === 'warning') log.warnings.push(m.text());
  });
  page.on('pageerror', (e) => log.errors.push('page error: ' + e.message));
  page.on('request', (r) => {
    const u = r.url();
    if (!u.startsWith(origin + '/') && !u.startsWith('data:')) log.outside.push(u);
  });
  page.on('requestfinished', async (r) => {
    const s = await r.sizes().catch(() => null);
    // When the last byte came, as the browser timed it (the event itself reaches us later).
    const t = r.timing();
    const at = t.startTime > 0 && t.responseEnd >= 0 ? t.startTime + t.responseEnd : Date.now();
    log.responses.push({ url: r.url(), at, bytes: s ? s.responseBodySize + s.responseHeadersSize : 0 });
  });
  const opened = Date.now();
  await page.goto(`${origin}/play/${query}`);
  return { context, page, log, opened };
}

const probe = (page, what = '') => page.evaluate((w) => (window.vantryProbe ? window.vantryProbe(w) : null), what)
  .catch(() => null);

async function until(page, test, seconds, what) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const p = await probe(page);
    if (p && test(p)) return p;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what} (last: ${JSON.stringify(p)})`);
    await sleep(50);
  }
}

async function firstFrame(page, seconds = 60) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const ms = await page.evaluate(() => (window.Module && Module.vantryFirstFrameMs) || 0).catch(() => 0);
    if (ms) return ms;
    if (Date.now() > end) throw new Error('no first frame');
    await sleep(50);
  }
}

// Taps where a patient player would, touch or mouse, until `done` holds for the probe.
async function playUntil(page, touch, done, seconds, what) {
  const end = Date.now() + seconds * 1000;
  let taps = 0;
  for (;;) {
    const p = await probe(page, '?');
    if (p && done(p)) return taps;
    if (Date.now() > end) throw new Error(`timed out playing until ${what} after ${taps} taps (last: ${JSON.stringify(p)})`);
    if (p && p.tap && p.tap.at) {
      const box = await page.locator('#canvas').boundingBox();
      const x = box.x + p.tap.at.x * box.width, y = box.y + p.tap.at.y * box.height;
      if (touch) await page.touchscreen.tap(x, y);
      else await page.mouse.click(x, y);
      taps++;
    }
    await sleep(30);
  }
}

// Animation-frame intervals over about two seconds, in milliseconds.
async function frameTimes(page) {
  const t = await page.evaluate(() => new Promise((done) => {
    const stamps = [];
    const step = (ts) => { stamps.push(ts); if (stamps.length < 121) requestAnimationFrame(step); else done(stamps); };
    requestAnimationFrame(step);
  }));
  const gaps = t.slice(1).map((v, i) => v - t[i]).sort((a, b) => a - b);
  const own = (await page.evaluate(() => Module.vantryFrameMs.slice())).sort((a, b) => a - b);
  const at = (list, q) => list[Math.min(list.length - 1, Math.floor(list.length * q))];
  return { median: at(gaps, 0.5), p95: at(gaps, 0.95), ownMedian: at(own, 0.5), ownP95: at(own, 0.95) };
}

async function shot(page, name) {
  if (shots) await page.screenshot({ path: join(shots, name) });
}

function noErrors(log, what) {
  check(log.errors.length === 0, `${what}: no console errors (saw ${JSON.stringify(log.errors.slice(0, 5))})`);
  check(log.outside.length === 0, `${what}: no request outside the origin (saw ${JSON.stringify(log.outside.slice(0, 5))})`);
}

const { child, origin } = await startService();
const browser = await launch();
try {
  // ---- touch: first visit, consent, Play, a whole stage, a reload mid-stage, a hidden tab ------
  const game = await openGame(browser, origin, { touch: true });
  const { page, log } = game;
  const firstMs = await firstFrame(page);
  const firstAt = await page.evaluate((ms) => performance.timeOrigin + ms, firstMs);
  const menu = await until(page, (p) => p.scene === 'Splash', 20, 'the menu');
  check(menu.scene === 'Splash', 'the menu scene is up');
  await sleep(1500);
  await shot(page, 'web-consent.png');
  const initialBytes = log.responses.filter((r) => r.at <= firstAt).reduce((a, r) => a + r.bytes, 0);

  const audioState = () => page.evaluate(() => (Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'));
  const silentBefore = await audioState();
  await playUntil(page, true, (p) => p.scene === 'Gameplay', 60, 'consent and Play');
  const soundAfter = await audioState();
  check(silentBefore !== 'running' && soundAfter === 'running', `sound starts on the first tap (${silentBefore}, then ${soundAfter})`);
  const start = await until(page, (p) => p.scene === 'Gameplay' && p.stage > 0, 20, 'a stage to start');
  await sleep(2500);
  await shot(page, 'web-stage.png');
  const frames = await frameTimes(page);
  const taps = await playUntil(page, true, (p) => p.stage > start.stage, 300, 'the stage is played');
  check(true, `a whole stage played by ${taps} touch taps (stage ${start.stage} to ${start.stage + 1})`);

  // The next stage, a few eggs in, then a reload: the row comes back as it was left.
  await playUntil(page, true, (p) => p.savedRow && p.savedRow.includes('-') && p.scene === 'Gameplay', 120, 'an egg of the next stage opened');
  await sleep(1000);
  const before = await probe(page);
  await shot(page, 'web-before-reload.png');
  const visitBytes = log.responses.reduce((a, r) => a + r.bytes, 0);
  await page.reload();
  await firstFrame(page);
  const after = await until(page, (p) => p.scene === 'Splash', 20, 'the menu after the reload');
  check(after.stage === before.stage, `the stage survives a reload (${before.stage} then ${after.stage})`);
  check(after.savedRow === before.savedRow, `the saved row survives a reload (${before.savedRow} then ${after.savedRow})`);
  await playUntil(page, true, (p) => p.scene === 'Gameplay', 60, 'Play after the reload');
  await sleep(2000);
  const resumed = await probe(page);
  check(resumed.savedRow === before.savedRow && resumed.stage === before.stage,
    `the stage resumes where it was left (${before.savedRow} then ${resumed.savedRow})`);
  await shot(page, 'web-resumed.png');

  // A hidden tab: the clock stops and goes on once the tab is back.
  const setHidden = (hidden) => page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await setHidden(true);
  await sleep(300);
  const hiddenAt = await probe(page);
  await sleep(2000);
  const stillHidden = await probe(page);
  check(stillHidden.time - hiddenAt.time < 0.05, `the clock stops while hidden (${(stillHidden.time - hiddenAt.time).toFixed(3)} s in 2 s)`);
  check(stillHidden.frames === hiddenAt.frames, 'no game frames run while hidden');
  const hiddenSound = await audioState();
  check(hiddenSound === 'suspended', `sound stops while hidden (${hiddenSound})`);
  await setHidden(false);
  await sleep(1000);
  const back = await probe(page);
  check(back.time - stillHidden.time > 0.5, `the clock goes on once shown (${(back.time - stillHidden.time).toFixed(2)} s in 1 s)`);
  check(await audioState() === 'running', 'sound goes on once shown');
  noErrors(log, 'touch run');

  const reloadBytes = log.responses.reduce((a, r) => a + r.bytes, 0) - visitBytes;
  await game.context.close();

  // ---- the mouse, in a fresh profile: consent, Play and a whole stage -----------------------------
  const mouse = await openGame(browser, origin, { touch: false, query: '?offline=1' });
  await firstFrame(mouse.page);
  await playUntil(mouse.page, false, (p) => p.scene === 'Gameplay', 60, 'consent and Play by mouse');
  const mstart = await until(mouse.page, (p) => p.stage > 0, 20, 'a stage to start');
  const clicks = await playUntil(mouse.page, false, (p) => p.stage > mstart.stage, 300, 'the stage is played by mouse');
  check(clicks > 10, `a whole stage played by ${clicks} mouse clicks`);
  check(!mouse.log.responses.some((r) => r.url.includes('/qel_ws.php') || r.url.endsWith('/json')),
    'offline in the address: no lookup is requested');
  noErrors(mouse.log, 'mouse run');
  await mouse.context.close();

  // ---- a slow connection shows the loading bar with the bytes done, before the menu and again ----
  // ---- when Play comes before the later pictures: the scene waits behind the bar, then loads ----
  const slowContext = await browser.newContext({ viewport: { width: 405, height: 720 } });
  const slow = await slowContext.newPage();
  const slowLines = [];
  slow.on('console', (m) => slowLines.push(m.text()));
  const cdp = await slowContext.newCDPSession(slow);
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions',
    { offline: false, latency: 40, downloadThroughput: 1048576, uploadThroughput: 1048576 });
  await slow.goto(`${origin}/play/?offline=1`);
  await sleep(2500);
  const progress = await slow.locator('#bytes').textContent();
  check(/\d+\.\d of \d+\.\d MB/.test(progress) && await slow.locator('#loading').isVisible(),
    `the loading bar counts the bytes ("${progress}")`);
  await shot(slow, 'web-loading.png');
  await firstFrame(slow);
  let held = null;
  const watch = (async () => {
    while (!held) {
      const p = await probe(slow);
      if (p && p.scene === 'Gameplay') return;
      if (p && p.scene === 'Splash' && slowLines.some((l) => l.startsWith('Scene Gameplay waits')) &&
          await slow.locator('#loading').isVisible()) {
        held = await slow.locator('#bytes').textContent();
        await shot(slow, 'web-waiting.png');
      }
      await sleep(100);
    }
  })();
  await playUntil(slow, false, (p) => p.scene === 'Gameplay', 120, 'Play on a slow connection');
  await watch;
  check(held !== null && /\d+\.\d of \d+\.\d MB/.test(held),
    `Play before the stage's pictures are in: the menu waits behind the bar ("${held}"), then the stage loads`);
  const slowStage = await until(slow, (p) => p.scene === 'Gameplay' && p.stage > 0, 20, 'the stage on a slow connection');
  check(slowStage.stage > 0 && !(await slow.locator('#loading').isVisible()), 'the bar is gone once the stage is up');
  await slowContext.close();

  // ---- a browser without WebGL is told so --------------------------------------------------------------
  const bare = await launch(['--disable-3d-apis']);
  const plain = await (await bare.newContext({ viewport: { width: 405, height: 720 } })).newPage();
  await plain.goto(`${origin}/play/`);
  await sleep(1000);
  const message = await plain.locator('#message').textContent();
  check(/WebGL/.test(message) && await plain.locator('#message').isVisible(), `without WebGL the page says so ("${message}")`);
  await shot(plain, 'web-no-webgl.png');
  await bare.close();

  // ---- sizes and times against the goals --------------------------------------------------------------
  const sizes = readFileSync(join(pageDir, 'sizes.txt'), 'utf8').trim().split('\n').map((l) => l.split(' '));
  console.log('file                         raw         gzip');
  for (const [name, bytes] of sizes) {
    let packed = '';
    try { packed = mb(Number(execFileSync('stat', ['-c', '%s', join(pageDir, name + '.gz')], { encoding: 'utf8' }))); } catch { packed = '-'; }
    console.log(`${name.padEnd(24)} ${mb(Number(bytes)).padStart(10)} ${packed.padStart(12)}`);
  }
  console.log(`first menu frame: ${firstMs.toFixed(0)} ms (goal ${GOALS.firstFrameMs} ms)`);
  console.log(`transferred before the first menu frame: ${mb(initialBytes)} (goal ${mb(GOALS.initialBytes)})`);
  console.log(`transferred in all, menu to a second stage: ${mb(visitBytes)} (goal ${mb(GOALS.totalBytes)})`);
  console.log(`transferred again by a reload: ${mb(reloadBytes)}`);
  console.log(`frame interval mid-stage: median ${frames.median.toFixed(1)} ms, 95th percentile ${frames.p95.toFixed(1)} ms`);
  console.log(`the game's own time a frame mid-stage (events to present): median ${frames.ownMedian.toFixed(2)} ms, ` +
    `95th percentile ${frames.ownP95.toFixed(2)} ms`);
  check(firstMs < 20000, `first menu frame within 20 s (${firstMs.toFixed(0)} ms)`);
  check(initialBytes <= GOALS.initialBytes, `at most ${mb(GOALS.initialBytes)} before the first menu frame (${mb(initialBytes)})`);
  check(visitBytes <= GOALS.totalBytes, `at most ${mb(GOALS.totalBytes)} in all (${mb(visitBytes)})`);
} catch (e) {
  failures.push(String(e && e.stack || e));
  console.log(`FAIL ${e && e.message}`);
} finally {
  await browser.close();
  child.kill('SIGTERM');
}
console.log(`${passed} passed, ${failures.length} failed`);
process.exit(failures.length ? 1 : 0);
