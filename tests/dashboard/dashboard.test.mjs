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
const withSeparators = (n) => BigInt(n).toString().replace(/\B(?=(\d{3})+(?!\d))/g, ',');

function highest(events, param) {
  const best = new Map();
  for (const e of events.filter(isPlayerEvent))
    if (e.param === param && Number.isInteger(e.value)) best.set(e.user, Math.max(best.get(e.user) ?? -Infinity, e.value));
  return best;
}

// Largest first, ties in byte order of the name; past twelve rows the rest are summed as "others".
function ranked(counts) {
  const rows = [...counts].map(([name, count]) => ({ name, count }))
    .sort((a, b) => b.count - a.count || (a.name < b.name ? -1 : a.name > b.name ? 1 : 0))
    .map(({ name, count }) => ({ label: name === '' ? 'unknown' : name, count }));
  if (rows.length <= 12) return rows;
  return [...rows.slice(0, 11), { label: 'others', count: rows.slice(11).reduce((a, r) => a + r.count, 0) }];
}

function expected(events, tree) {
  const players = [...new Set(events.filter(isPlayerEvent).map((e) => e.user))];
  const stages = highest(events, 'STAGE');
  const top = Math.max(0, ...stages.values());
  const width = Math.ceil(top / 30);
  const funnel = [], stops = [];
  for (let low = 1; low <= top; low += width) {
    const high = Math.min(top, low + width - 1);
    funnel.push({ label: `≥ ${withSeparators(low)}`, count: [...stages.values()].filter((s) => s >= low).length });
    // Every player was heard from today: nobody has stopped yet.
    stops.push({ label: width === 1 ? withSeparators(low) : `${withSeparators(low)}–${withSeparators(high)}`, count: 0 });
  }
  const videos = highest(events, 'VIDEOSWATCHEDTOTAL');
  const watched = players.map((p) => Math.max(0, videos.get(p) ?? 0)).reduce((a, b) => a + b, 0);
  const latest = (pick) => {
    const m = new Map(players.map((p) => [p, '']));
    for (const e of events.filter(isPlayerEvent)) { const v = pick(e); if (typeof v === 'string') m.set(e.user, v); }
    return m;
  };
  const countries = new Map(), versions = new Map();
  for (const p of players) {
    const c = tree?.users?.[p]?.Location?.country;
    const name = typeof c === 'string' ? c : '';
    countries.set(name, (countries.get(name) ?? 0) + 1);
  }
  for (const v of latest((e) => e.version).values()) versions.set(v, (versions.get(v) ?? 0) + 1);
  // Every event here arrived today, within minutes: one session a player, all on today's bar.
  const today = new Date();
  const days = (n) => {
    const out = [];
    for (let i = 29; i >= 0; --i)
      out.push({ label: new Date(today.getTime() - i * 86400000).toISOString().slice(5, 10), count: i === 0 ? n : 0 });
    return out;
  };
  const n = players.length;
  return {
    figures: { players: n, new: n, dau: n, wau: n, mau: n, online: n, videos: watched,
               events: events.filter(isPlayerEvent).length },
    new: days(n), active: days(n), sessions: days(n), videos: days(watched),
    funnel, stops, countries: ranked(countries), versions: ranked(versions),
    newest: events.slice(-20).reverse().map((e) => [typeof e.user === 'string' ? e.user : '',
                                                    typeof e.param === 'string' ? e.param : (e.type ?? '')]),
  };
}

// What the page shows, read from the DOM, and whether its text is readable and keeps apart.
const readPage = () => {
  const overlaps = (a, b) => a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5;
  const charts = {}, problems = [];
  for (const svg of document.querySelectorAll('svg[data-chart]')) {
    const id = svg.dataset.chart;
    charts[id] = [...svg.querySelectorAll('g.bar')].map((g) => ({
      label: g.dataset.label, count: Number(g.dataset.count), countText: g.querySelector('text.count')?.textContent ?? null,
    }));
    const box = svg.getBoundingClientRect();
    const texts = [...svg.querySelectorAll('text')].map((t) => ({ t: t.textContent, r: t.getBoundingClientRect() }));
    for (const { t, r } of texts) {
      if (r.height < 10) problems.push(`${id}: "${t}" is ${r.height.toFixed(1)} px high`);
      if (r.left < box.left - 1 || r.right > box.right + 1) problems.push(`${id}: "${t}" runs out of the chart`);
    }
    const labels = texts.filter((x, i) => svg.querySelectorAll('text')[i].matches('.label, .tick, .count'));
    for (let i = 0; i < labels.length; ++i)
      for (let j = i + 1; j < labels.length; ++j)
        if (overlaps(labels[i].r, labels[j].r)) problems.push(`${id}: "${labels[i].t}" runs into "${labels[j].t}"`);
  }
  const figures = Object.fromEntries([...document.querySelectorAll('[data-figure]')].map((e) => [e.dataset.figure, e.textContent]));
  const newest = [...document.querySelectorAll('table[data-chart=newest] tr')].slice(1).map((tr) => [...tr.cells].slice(1, 3).map((c) => c.textContent));
  const csv = Object.fromEntries([...document.querySelectorAll('a.csv')].map((a) => [new URL(a.href).searchParams.get('csv'), a.href]));
  return { charts, figures, newest, csv, problems, title: document.title,
           injected: document.querySelectorAll('main img, main b, script').length,
           wide: document.documentElement.scrollWidth > window.innerWidth + 1 };
};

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
  // A desktop and a phone: the same numbers, readable on both.
  for (const [name, viewport] of [['desktop', { width: 1280, height: 900 }], ['phone', { width: 390, height: 844 }]]) {
    // The dashboard is the operator's: the browser sends the token as an operator's would.
    const page = await browser.newPage({ viewport, extraHTTPHeaders: { Authorization: `Bearer ${token}` } });
    const requests = [];
    page.on('request', (r) => requests.push(r.url()));
    const response = await page.goto(`${base}/dashboard`);
    check(response.status() === 200, `${name}: GET /dashboard answered ${response.status()}`);
    const shown = await page.evaluate(readPage);
    const figures = Object.fromEntries(Object.entries(want.figures).map(([k, v]) => [k, withSeparators(v)]));
    same(Object.fromEntries(Object.keys(figures).map((k) => [k, shown.figures[k]])), figures, `${name}: the figures at the top`);
    for (const chart of ['new', 'active', 'sessions', 'videos', 'funnel', 'stops', 'countries', 'versions']) {
      const bars = shown.charts[chart];
      check(bars !== undefined, `${name}: chart ${chart} is drawn`);
      if (!bars) continue;
      same(bars.map(({ label, count }) => ({ label, count })), want[chart], `${name}: chart ${chart}`);
      for (const b of bars)
        check(b.countText === null || b.countText === withSeparators(b.count),
              `${name}: chart ${chart}, bar ${b.label}: the number written (${b.countText}) is its count (${b.count})`);
      // Each chart's CSV holds the same numbers.
      const csv = await (await fetch(shown.csv[chart], { headers: { Authorization: `Bearer ${token}` } })).text();
      const counts = csv.trim().split('\n').slice(1).map((line) => Number(line.match(/,(\d+)(,[^,]*)?$/)?.[1]));
      same(counts, bars.map((b) => b.count), `${name}: ${chart} as CSV`);
    }
    for (const p of shown.problems) check(false, `${name}: ${p}`);
    check(!shown.wide, `${name}: the page is no wider than the window`);
    same(shown.newest, want.newest, `${name}: the newest events (player, counter)`);
    check(shown.injected === 0 && shown.title.startsWith('Quorble Vantry'), `${name}: markup from players is shown as text, never run or drawn`);
    check(shown.charts.countries?.some((b) => b.label === hostile), `${name}: the hostile country name is listed as it was sent`);
    check(requests.length === 1, `${name}: the page fetches nothing of its own: ${requests.join(' ')}`);
    if (name === 'desktop') {
      // The version filter keeps the autoplay players, who send the game's version.
      await page.goto(`${base}/dashboard?version=${encodeURIComponent(want.versions[0].label)}`);
      const filtered = await page.evaluate(readPage);
      same(filtered.figures.players, withSeparators(want.versions[0].count), 'players of the commonest version');
      if (args.screenshot) await page.screenshot({ path: resolve(args.screenshot), fullPage: true });
    } else if (args.screenshot) {
      await page.screenshot({ path: resolve(args.screenshot).replace(/\.png$/, '-phone.png'), fullPage: true });
    }
    await page.close();
  }
  const summary = ['funnel', 'countries', 'versions'].map((k) => `${k} ${want[k].map((b) => `${b.label}:${b.count}`).join(' ')}`).join('; ');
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
