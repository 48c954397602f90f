// The dashboard in a real browser: headless autoplay runs of the game report to a vantry-service,
// then Debian's Chromium loads /dashboard and every chart must show the counts that the collector
// (and, for countries, the tree) holds, worked out here from GET /collect and GET /.json.
//
// usage: node dashboard.test.mjs --build DIR [--db FILE|URL] [--screenshot FILE]
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { chromium } from 'playwright-core';

const args = Object.fromEntries(
  process.argv.slice(2).reduce((pairs, a, i, all) => (a.startsWith('--') ? [...pairs, [a.slice(2), all[i + 1]]] : pairs), []));
const build = resolve(args.build ?? 'build/release');
const token = 'dash-' + Math.random().toString(36).slice(2);
const work = mkdtempSync(join(tmpdir(), 'vantry-dashboard-'));
const failures = [];
const check = (ok, what) => { if (!ok) failures.push(what); };
const same = (got, want, what) =>
  check(JSON.stringify(got) === JSON.stringify(want), `${what}: shows ${JSON.stringify(got)}, expected ${JSON.stringify(want)}`);

function startService(db) {
  return new Promise((done, fail) => {
    const child = spawn(join(build, 'vantry-service'), ['--port', '0', '--db', db],
      { env: { ...process.env, VANTRY_SERVICE_TOKEN: token }, stdio: ['ignore', 'pipe', 'inherit'] });
    const timer = setTimeout(() => { child.kill('SIGKILL'); fail(new Error('vantry-service did not start')); }, 30000);
    createInterface({ input: child.stdout }).on('line', (line) => {
      const m = /^listening on .*:(\d+)$/.exec(line);
      if (m) { clearTimeout(timer); done({ child, base: `http://127.0.0.1:${m[1]}` }); }
    });
    child.on('exit', (code) => { clearTimeout(timer); fail(new Error(`vantry-service exited with ${code}`)); });
  });
}

function run(binary, argv, env) {
  return new Promise((done, fail) => {
    const child = spawn(binary, argv, { env: { ...process.env, ...env }, stdio: ['ignore', 'ignore', 'pipe'] });
    let err = '';
    child.stderr.on('data', (d) => { err += d; });
    child.on('exit', (code) => (code === 0 ? done() : fail(new Error(`${binary} exited with ${code}: ${err.slice(-400)}`))));
  });
}

async function call(base, method, path, body) {
  const r = await fetch(base + path, { method, body, headers: { Authorization: `Bearer ${token}` } });
  if (!r.ok) throw new Error(`${method} ${path}: ${r.status} ${await r.text()}`);
  return r.json();
}

// ---- what the charts must show, from the stored data -----------------------------------------
const isPlayerEvent = (e) => typeof e.param === 'string' && typeof e.user === 'string' && e.user !== '';

function highest(events, param) {
  const best = new Map();
  for (const e of events.filter(isPlayerEvent))
    if (e.param === param && Number.isInteger(e.value)) best.set(e.user, Math.max(best.get(e.user) ?? -Infinity, e.value));
  return best;
}

const bin = (values, bins) => bins.map(([label, low, high]) =>
  ({ label, count: values.filter((v) => v >= low && (high === null || v <= high)).length }));

function dayNumber(text) {
  if (typeof text !== 'string' || text.length < 10) return null;
  const [d, m, y] = [text.slice(0, 2), text.slice(3, 5), text.slice(6, 10)];
  if (!/^\d\d$/.test(d) || !/^\d\d$/.test(m) || !/^\d{4}$/.test(y)) return null;
  const t = Date.UTC(+y, +m - 1, +d);
  const back = new Date(t);
  return back.getUTCDate() === +d && back.getUTCMonth() === +m - 1 ? t / 86400000 : null;
}

function expected(events, tree) {
  const players = new Set(events.filter(isPlayerEvent).map((e) => e.user));
  const stages = highest(events, 'STAGE');
  const top = Math.max(0, ...stages.values());
  const width = Math.ceil(top / 30);
  const stageBars = [];
  for (let low = 1; low <= top; low += width) {
    const high = low + width - 1;
    stageBars.push({ label: width === 1 ? `${low}` : `${low}–${high}`,
                     count: [...stages.values()].filter((s) => s >= low && s <= high).length });
  }
  const videos = highest(events, 'VIDEOSWATCHEDTOTAL');
  const watched = [...players].map((p) => videos.get(p) ?? 0);
  const latest = (param) => {
    const m = new Map();
    for (const e of events.filter(isPlayerEvent)) if (e.param === param && typeof e.value === 'string') m.set(e.user, e.value);
    return m;
  };
  const firsts = latest('DATE_FIRST'), lasts = latest('DATE_LAST');
  const days = [...firsts].map(([p, f]) => {
    const a = dayNumber(f), b = dayNumber(lasts.get(p));
    return a !== null && b !== null ? b - a + 1 : 0;
  }).filter((n) => n > 0);
  const countries = new Map();
  for (const record of Object.values(tree?.users ?? {})) {
    const c = record?.Location?.country;
    if (typeof c === 'string' && c !== '') countries.set(c, (countries.get(c) ?? 0) + 1);
  }
  const today = new Date();
  const online = [];
  for (let i = 13; i >= 0; --i) {
    const day = new Date(today.getTime() - i * 86400000).toISOString().slice(5, 10);
    // Every event here arrived during this run, so today holds every player.
    online.push({ label: day, count: i === 0 ? players.size : 0 });
  }
  return {
    figures: { players: players.size, online: players.size, videos: watched.reduce((a, b) => a + b, 0), events: events.length },
    stages: stageBars,
    online,
    videos: bin(watched, [['0', 0, 0], ['1–4', 1, 4], ['5–14', 5, 14], ['15–29', 15, 29], ['30–49', 30, 49], ['50–99', 50, 99], ['100+', 100, null]]),
    retention: bin(days, [['1', 1, 1], ['2', 2, 2], ['3', 3, 3], ['4–7', 4, 7], ['8–14', 8, 14], ['15–30', 15, 30], ['31+', 31, null]]),
    countries: [...countries].map(([label, count]) => ({ label, count }))
      .sort((a, b) => b.count - a.count || (a.label < b.label ? -1 : a.label > b.label ? 1 : 0)),
    newest: events.slice(-20).reverse().map((e) => [typeof e.user === 'string' ? e.user : '',
                                                    typeof e.param === 'string' ? e.param : (e.type ?? '')]),
  };
}

// ---- the run ----------------------------------------------------------------------------------
const db = args.db ?? join(work, 'service.sqlite3');
let service, browser;
try {
  service = await startService(db);
  const { base } = service;
  // A few players, each a fresh installation (its own id) playing some stages.
  for (const [seed, stages] of [[3, 1], [11, 2], [19, 3], [27, 5]]) {
    await run(join(build, 'vantry'), ['--headless', '--autoplay', `${stages}`, '--seed', `${seed}`, '--data-dir', join(work, `player${seed}`),
      '--collector-url', `${base}/collect`, '--tree-url', base, '--datetime-url', `${base}/qel_ws.php`, '--location-url', `${base}/json`],
      { VANTRY_COLLECTOR_TOKEN: token, VANTRY_TREE_TOKEN: token });
  }
  let events = await call(base, 'GET', '/collect');
  const ids = [...new Set(events.filter(isPlayerEvent).map((e) => e.user))];
  check(ids.length === 4, `four autoplay players reported, found ${ids.length}: ${ids}`);

  // Where a game built to save its records keeps a player's location; one name is hostile markup.
  const hostile = '<img src=x onerror="document.title=1">/XX';
  const places = ['Brazil/BR', 'Portugal/PT', 'Brazil/BR', hostile];
  for (const [i, id] of ids.entries())
    await call(base, 'PUT', `/users/${encodeURIComponent(id)}/Location.json`, JSON.stringify({ country: places[i % places.length], city: 'x' }));
  // Two long-standing players, for the retention and video bins; one with a name that is markup.
  const lines = [
    { user: '<b>Ada</b>', param: 'STAGE', value: 12 }, { user: '<b>Ada</b>', param: 'VIDEOSWATCHEDTOTAL', value: 7 },
    { user: '<b>Ada</b>', param: 'DATE_FIRST', value: '01/03/2025' }, { user: '<b>Ada</b>', param: 'DATE_LAST', value: '10/03/2025 08:00' },
    { user: 'QRS1234', param: 'STAGE', value: 2 }, { user: 'QRS1234', param: 'DATE_FIRST', value: '28/02/2025' },
    { user: 'QRS1234', param: 'DATE_LAST', value: '01/03/2025 10:15' },
  ].map((e) => JSON.stringify({ type: 'event', name: e.user, ...e })).join('\n');
  await call(base, 'POST', '/collect', lines);

  events = await call(base, 'GET', '/collect');
  const want = expected(events, await call(base, 'GET', '/.json'));

  browser = await chromium.launch({ executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium', args: ['--no-sandbox'] });
  // The dashboard is the operator's: the browser sends the token as an operator's would.
  const page = await browser.newPage({ viewport: { width: 1280, height: 900 }, extraHTTPHeaders: { Authorization: `Bearer ${token}` } });
  const requests = [];
  page.on('request', (r) => requests.push(r.url()));
  const response = await page.goto(`${base}/dashboard`);
  check(response.status() === 200, `GET /dashboard answered ${response.status()}`);

  const shown = await page.evaluate(() => {
    const charts = {};
    for (const svg of document.querySelectorAll('svg[data-chart]')) {
      charts[svg.dataset.chart] = [...svg.querySelectorAll('g.bar')].map((g) => ({
        label: g.dataset.label, count: Number(g.dataset.count),
        countText: g.querySelector('text.count').textContent, labelText: g.querySelector('text.label').textContent,
        smallest: Math.min(...[...g.querySelectorAll('text')].map((t) => t.getBoundingClientRect().height)),
      }));
    }
    const figures = Object.fromEntries([...document.querySelectorAll('[data-figure]')].map((e) => [e.dataset.figure, Number(e.textContent)]));
    const newest = [...document.querySelectorAll('table[data-chart=newest] tr')].slice(1).map((tr) => [...tr.cells].slice(1, 3).map((c) => c.textContent));
    return { charts, figures, newest, title: document.title, injected: document.querySelectorAll('main img, main b, script').length };
  });

  same(shown.figures, want.figures, 'the figures at the top');
  for (const chart of ['stages', 'online', 'videos', 'retention', 'countries']) {
    const bars = shown.charts[chart];
    check(bars !== undefined, `chart ${chart} is drawn`);
    if (!bars) continue;
    same(bars.map(({ label, count }) => ({ label, count })), want[chart], `chart ${chart}`);
    for (const b of bars) {
      check(b.countText === String(b.count), `chart ${chart}, bar ${b.label}: the number written (${b.countText}) is its count (${b.count})`);
      check(b.smallest >= 10, `chart ${chart}, bar ${b.label}: text ${b.smallest.toFixed(1)} px high is too small to read`);
    }
  }
  same(shown.newest, want.newest, 'the newest events (player, counter)');
  check(shown.injected === 0 && shown.title.startsWith('Quorble Vantry'), 'markup from players is shown as text, never run or drawn');
  check(shown.charts.countries?.some((b) => b.label === hostile), 'the hostile country name is listed as it was sent');
  check(requests.length === 1, `the page fetches nothing of its own: ${requests.join(' ')}`);

  if (args.screenshot) await page.screenshot({ path: resolve(args.screenshot), fullPage: true });
  const summary = Object.entries(want).filter(([k]) => k !== 'newest' && k !== 'figures')
    .map(([k, bars]) => `${k} ${bars.map((b) => `${b.label}:${b.count}`).join(' ')}`).join('; ');
  console.log(`dashboard (${(args.db ?? '').startsWith('postgres') ? 'postgresql' : 'sqlite'}): ${want.figures.players} players, ${want.figures.events} events; ${summary}`);
} catch (e) {
  failures.push(e.stack ?? String(e));
} finally {
  await browser?.close();
  service?.child.kill('SIGTERM');
  rmSync(work, { recursive: true, force: true });
}
for (const f of failures) console.error(`dashboard: FAIL: ${f}`);
process.exit(failures.length ? 1 : 0);
