// Three browser views on a running Vantrel.exe, one of them in a Chromium
// whose clock is 3 s behind (libfaketime); the list GET /api/displays gives
// of them, and the operator's /displays page in headless Chromium. Called by
// browser_displays_test.sh; each step prints "ok: ..." or ends with "FAIL: ...".
//
//   node browser_displays.js PORT WORK SHOT KEY
//
// KEY is the view key the program was given (every address carries it),
// SHOT where the screenshot of /displays goes.
'use strict';

const { createRequire } = require('module');
const path = require('path');

const source = process.env.VANTREL_SOURCE;
const puppeteer = createRequire(path.join(source, 'tools/browser/package.json'))('puppeteer-core');

const [port, work, shot, key] = process.argv.slice(2);
const base = `http://127.0.0.1:${port}`;
const keyed = (p) => `${base}${p}${p.includes('?') ? '&' : '?'}key=${encodeURIComponent(key)}`;
const BEHIND_MS = 3000;  // the faketime browser's clock against this machine's
const TOLERANCE_MS = 20;

function fail(message) {
  console.error('FAIL: ' + message);
  process.exit(1);
}
const pass = (message) => console.log('ok: ' + message);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function launch(profile, env) {
  return puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    userDataDir: path.join(work, profile),
    env: { ...process.env, ...env },
    defaultViewport: { width: 1280, height: 420 },
    args: [
      '--no-sandbox', '--disable-gpu', '--no-first-run', '--no-default-browser-check',
      '--disable-extensions', '--disable-sync', '--disable-component-update',
      '--disable-background-networking', '--disable-background-timer-throttling',
      '--disable-renderer-backgrounding', '--disable-backgrounding-occluded-windows',
    ],
  });
}

// A page that may load from the program only; anything else is refused and
// ends the test.
async function localPage(browser) {
  const page = await browser.newPage();
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    const url = new URL(request.url());
    if (url.protocol === 'data:' || (url.hostname === '127.0.0.1' && url.port === String(port))) {
      request.continue();
    } else {
      request.abort();
      fail(`a request left 127.0.0.1: ${request.url()}`);
    }
  });
  return page;
}

async function waitFor(page, what, fn, timeoutMs, arg) {
  try {
    await page.waitForFunction(fn, { timeout: timeoutMs, polling: 50 }, arg);
  } catch (e) {
    fail(`${what}: not within ${timeoutMs} ms`);
  }
}

async function listing() {
  const response = await fetch(keyed('/api/displays'), { cache: 'no-store' });
  if (response.status !== 200) fail(`/api/displays answered ${response.status}`);
  return response.json();
}

// The listing once `ready` holds of it, within `limitMs`.
async function listingWhen(what, ready, limitMs) {
  const until = Date.now() + limitMs;
  let last = null;
  while (Date.now() < until) {
    last = await listing();
    if (ready(last)) return last;
    await sleep(200);
  }
  fail(`${what}: not within ${limitMs} ms; the last listing ${JSON.stringify(last)}`);
  return null;
}

async function main() {
  const near = await launch('chromium-near');
  const far = await launch('chromium-far', {
    LD_PRELOAD: '/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1',
    FAKETIME: '-3s',
  });
  const views = [
    { browser: near, path: '/', truth: 0 },
    { browser: near, path: '/clock', truth: 0 },
    { browser: far, path: '/', truth: -BEHIND_MS },
  ];
  for (const view of views) {
    view.page = await localPage(view.browser);
    await view.page.goto(keyed(view.path), { waitUntil: 'load' });
  }
  // The far browser's clock really is 3 s behind this machine's (the studio PC's).
  const before = Date.now();
  const farNow = await views[2].page.evaluate(() => Date.now());
  const behind = (before + Date.now()) / 2 - farNow;
  if (Math.abs(behind - BEHIND_MS) > 100) fail(`the far browser's clock is ${behind} ms behind, not 3000`);
  pass(`the far browser's clock is ${behind.toFixed(0)} ms behind`);
  for (const view of views) {
    await waitFor(view.page, `the view ${view.path} connects with the key`,
      () => window.__vantrelConnected === true && window.__vantrelSamples >= 10, 20000);
  }
  pass('three views connected through the key on their addresses');

  // Each lists with its offset as its device's clock has it: 0, 0 and -3000
  // (+ when the device is ahead), within 20 ms. The reports come every 2 s;
  // a listing with all three measured is waited for.
  const measured = (l) => l.displays.length === 3 &&
    l.displays.every((d) => Number.isFinite(d.offset_ms) && d.flips >= 3);
  const list = await listingWhen('three displays measured', measured, 30000);
  if (list.feeds !== 3) fail(`${list.feeds} feed connections, not 3`);
  const offsets = list.displays.map((d) => d.offset_ms).sort((a, b) => a - b);
  const truths = views.map((v) => v.truth).sort((a, b) => a - b);
  offsets.forEach((offset, i) => {
    if (Math.abs(offset - truths[i]) > TOLERANCE_MS) {
      fail(`offsets ${offsets.join(', ')} ms, not ${truths.join(', ')} within ${TOLERANCE_MS} ms`);
    }
  });
  const pages = list.displays.map((d) => d.page).sort();
  if (pages.join() !== '/,/,/clock') fail(`pages ${pages.join()}`);
  for (const d of list.displays) {
    if (d.address !== '127.0.0.1' || !(d.port > 0)) fail(`a display at ${d.address}:${d.port}`);
    if (!(d.round_trip_ms >= 0) || !(d.flip_late_max_ms >= d.flip_late_median_ms)) {
      fail(`figures of a display: ${JSON.stringify(d)}`);
    }
    if (!(d.connected_ms >= 0) || !(d.report_age_ms >= 0 && d.report_age_ms < 10000)) {
      fail(`times of a display: ${JSON.stringify(d)}`);
    }
  }
  pass(`/api/displays: offsets ${offsets.map((o) => o.toFixed(2)).join(', ')} ms (truth ${truths.join(', ')}), ` +
    `round trips ${list.displays.map((d) => d.round_trip_ms).join(', ')} ms, flips late by median ` +
    `${list.displays.map((d) => d.flip_late_median_ms).join(', ')} ms`);

  // The operator's page: three rows, the far one in red, the page itself not listed.
  const operator = await localPage(near);
  await operator.goto(keyed('/displays'), { waitUntil: 'load' });
  await waitFor(operator, 'three rows on /displays',
    () => document.querySelectorAll('#rows tr.display').length === 3 &&
      [...document.querySelectorAll('#rows tr.display td.offset')].every((td) => td.textContent !== '—'), 15000);
  const rows = await operator.evaluate(() => [...document.querySelectorAll('#rows tr.display')].map((tr) => ({
    over: tr.classList.contains('over'),
    colour: getComputedStyle(tr.querySelector('td.offset')).color,
    offset: Number(tr.querySelector('td.offset').textContent),
    text: tr.textContent,
  })));
  const red = 'rgb(255, 48, 48)';
  for (const row of rows) {
    const farRow = Math.abs(row.offset + BEHIND_MS) <= TOLERANCE_MS;
    if (farRow !== row.over || (row.colour === red) !== farRow) {
      fail(`rows on /displays: ${JSON.stringify(rows)}`);
    }
  }
  if (rows.filter((r) => r.over).length !== 1) fail(`rows on /displays: ${JSON.stringify(rows)}`);
  const threshold = await operator.evaluate(() => window.__vantrelThreshold);
  if (threshold !== 50) fail(`the threshold is ${threshold}, not 50 by default`);
  await operator.screenshot({ path: shot });
  pass(`/displays shows three rows, the one 3 s off in red (${red}); screenshot ${shot}`);

  // ?threshold= changes it: at 5000 ms, none is red.
  const lenient = await localPage(near);
  await lenient.goto(keyed('/displays?threshold=5000'), { waitUntil: 'load' });
  await waitFor(lenient, 'three rows at threshold 5000',
    () => document.querySelectorAll('#rows tr.display').length === 3, 15000);
  const overs = await lenient.evaluate(() => document.querySelectorAll('#rows tr.over').length);
  if (overs !== 0) fail(`${overs} rows red at a threshold of 5000 ms`);
  pass('with ?threshold=5000 no row is red');
  const after = await listing();
  if (after.displays.length !== 3 || after.feeds !== 3) {
    fail(`with two /displays pages open the list holds ${after.displays.length} (${after.feeds} feeds)`);
  }
  pass('the /displays pages are not in the list');

  // A view that closes leaves the list.
  await views[1].page.close();
  await listingWhen('the closed view gone', (l) => l.displays.length === 2 && l.feeds === 2, 15000);
  pass('a closed view leaves the list');
  await near.close();
  await far.close();
}

main().then(
  () => process.exit(0),
  (error) => fail(error && error.stack ? error.stack : String(error)),
);
