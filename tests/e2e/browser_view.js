// Headless Chromium (Debian's) on the browser view of a running Vantrel.exe,
// driven by puppeteer-core from tools/browser. Called by the end-to-end
// scripts; each step prints "ok: ..." or ends with "FAIL: ...".
//
//   node browser_view.js view   PORT WORK SHOTS   the view, /clock, lost contact
//   node browser_view.js offset PORT WORK         a browser clock 3 s behind
//   node browser_view.js cues   PORT WORK SEGMENT the cue colours turning with the digits
//   node browser_view.js guard  PORT WORK URL     a page of another origin, then the view
//
// WORK is the program's folder (Vantrel.exe, restarted there by `view`),
// SHOTS where the screenshots go. VANTREL_BUILD and VANTREL_SOURCE as for
// every end-to-end test; the Wine environment comes from the caller.
'use strict';

const { createRequire } = require('module');
const { execFileSync, spawn } = require('child_process');
const fs = require('fs');
const path = require('path');

const source = process.env.VANTREL_SOURCE;
const build = process.env.VANTREL_BUILD;
const puppeteer = createRequire(path.join(source, 'tools/browser/package.json'))('puppeteer-core');

const [mode, port, work, shots] = process.argv.slice(2);
const base = `http://127.0.0.1:${port}`;

function fail(message) {
  console.error('FAIL: ' + message);
  process.exit(1);
}
const pass = (message) => console.log('ok: ' + message);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function waitFor(page, what, fn, timeoutMs, arg) {
  try {
    await page.waitForFunction(fn, { timeout: timeoutMs, polling: 50 }, arg);
  } catch (e) {
    fail(`${what}: not within ${timeoutMs} ms`);
  }
}

// The clock window's rows as the probe reads them.
function probeRows() {
  const dump = execFileSync('wine', [path.join(build, 'probe.exe'), 'dump', 'Vantrel'], {
    encoding: 'utf8',
    timeout: 20000,
  });
  const rows = {};
  for (const line of dump.split(/\r?\n/)) {
    const fields = line.split('|');
    if (fields[0] === 'control') rows[fields[1]] = fields[3];
  }
  return {
    beijing: rows.BeijingReadout,
    startCaption: rows.StartCaption,
    start: rows.StartReadout,
    endCaption: rows.EndCaption,
    end: rows.EndReadout,
  };
}

const domRows = (page) =>
  page.evaluate(() => {
    const text = (id) => (document.getElementById(id) || {}).textContent;
    return {
      beijing: text('beijing'),
      startCaption: text('start-caption'),
      start: text('start'),
      endCaption: text('end-caption'),
      end: text('end'),
    };
  });

// The page shows what the clock window shows: the probe's reading equals the
// page's text just before or just after it (a second may turn in between).
async function expectSameAsClock(page, keys, what) {
  let tried = '';
  for (let attempt = 0; attempt < 6; attempt++) {
    const before = await domRows(page);
    const clock = probeRows();
    const after = await domRows(page);
    const same = (dom) => keys.every((k) => dom[k] === clock[k]);
    if (same(before) || same(after)) {
      pass(`${what}: the page shows ${keys.map((k) => clock[k]).join(' ')} as the clock window`);
      return;
    }
    tried += `\n  clock ${JSON.stringify(clock)}\n  page  ${JSON.stringify(before)} / ${JSON.stringify(after)}`;
  }
  fail(`${what}: the page's texts differ from the clock window's:${tried}`);
}

async function launch(env) {
  return puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    userDataDir: path.join(work, 'chromium-profile'),
    env: { ...process.env, ...env },
    args: [
      '--no-sandbox', '--disable-gpu', '--no-first-run', '--no-default-browser-check',
      '--disable-extensions', '--disable-sync', '--disable-component-update',
      '--disable-background-networking', '--disable-background-timer-throttling',
      '--disable-renderer-backgrounding', '--disable-backgrounding-occluded-windows',
    ],
  });
}

// A page whose every request is recorded; one for another host is refused
// and remembered as leaving the machine.
async function watchedPage(browser) {
  const page = await browser.newPage();
  const traffic = { inside: [], outside: [], responses: {}, sockets: [] };
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    const url = new URL(request.url());
    if (url.protocol === 'data:' || (url.hostname === '127.0.0.1' && url.port === String(port))) {
      traffic.inside.push(url.pathname);
      request.continue();
    } else {
      traffic.outside.push(request.url());
      request.abort();
    }
  });
  page.on('response', (response) => {
    const url = new URL(response.url());
    traffic.responses[url.pathname] = {
      status: response.status(),
      type: response.headers()['content-type'],
      cache: response.headers()['cache-control'],
    };
  });
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  cdp.on('Network.webSocketCreated', (event) => traffic.sockets.push(event.url));
  return { page, traffic };
}

function expectInside(traffic, what) {
  if (traffic.outside.length) fail(`${what}: requests left 127.0.0.1: ${traffic.outside.join(' ')}`);
  const foreign = traffic.sockets.filter((u) => !u.startsWith(`ws://127.0.0.1:${port}/`));
  if (foreign.length) fail(`${what}: a WebSocket to ${foreign.join(' ')}`);
  if (!traffic.sockets.length) fail(`${what}: no feed connection`);
}

const connected = () => window.__vantrelConnected === true && window.__vantrelOffset !== undefined &&
  (window.__vantrelFlips || []).length > 0;

// Boxes of the page's elements in CSS pixels.
const boxes = (page, ids) =>
  page.evaluate((ids) => {
    const out = {};
    for (const id of ids) {
      const r = document.getElementById(id).getBoundingClientRect();
      out[id] = { x: r.left, y: r.top, w: r.width, h: r.height };
    }
    out.viewport = { w: window.innerWidth, h: window.innerHeight };
    return out;
  }, ids);

const ROW_IDS = ['beijing-caption', 'beijing', 'start-caption', 'start', 'end-caption', 'end'];
const SHOT_IDS = [...ROW_IDS, 'lamp'];

// Every row inside the window, the read-outs together at least `share` of its width or height.
function expectFilled(b, what, share) {
  const { w, h } = b.viewport;
  for (const id of ROW_IDS) {
    const r = b[id];
    if (r.x < 0 || r.y < 0 || r.x + r.w > w + 0.5 || r.y + r.h > h + 0.5 || r.w < 1) {
      fail(`${what}: #${id} ${JSON.stringify(r)} is not inside the ${w}x${h} window`);
    }
  }
  const left = Math.min(...ROW_IDS.map((id) => b[id].x));
  const right = Math.max(...ROW_IDS.map((id) => b[id].x + b[id].w));
  const top = Math.min(...ROW_IDS.map((id) => b[id].y));
  const bottom = Math.max(...ROW_IDS.map((id) => b[id].y + b[id].h));
  if ((right - left) / w < share && (bottom - top) / h < share) {
    fail(`${what}: the rows take ${right - left}x${bottom - top} of ${w}x${h}`);
  }
}

async function viewMode() {
  fs.mkdirSync(shots, { recursive: true });
  const browser = await launch({});
  const { page, traffic } = await watchedPage(browser);
  await page.setViewport({ width: 1920, height: 1080 });
  const response = await page.goto(base + '/', { waitUntil: 'load' });
  if (response.status() !== 200 || !/^text\/html; charset=utf-8$/.test(response.headers()['content-type'])) {
    fail(`/ answered ${response.status()} ${response.headers()['content-type']}`);
  }
  await waitFor(page, 'the view connects and turns its digits', connected, 15000);
  await waitFor(page, 'the face loads', () => document.fonts.check('40px DigifaceWide') &&
    [...document.fonts].some((f) => f.family.replace(/"/g, '') === 'DigifaceWide' && f.status === 'loaded'), 10000);
  const face = traffic.responses['/face.ttf'];
  if (!face || face.status !== 200 || face.type !== 'font/ttf') fail(`/face.ttf: ${JSON.stringify(face)}`);
  const faceDigest = await page.evaluate(async () => {
    const bytes = await (await fetch('/face.ttf')).arrayBuffer();
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
    return [...digest].map((b) => b.toString(16).padStart(2, '0')).join('');
  });
  const expected = require('crypto').createHash('sha256')
    .update(fs.readFileSync(path.join(build, 'digifaw.ttf'))).digest('hex');
  if (faceDigest !== expected) fail('/face.ttf is not the build\'s digifaw.ttf');
  pass('the face is served from the exe (the build\'s digifaw.ttf, font/ttf) and used');
  expectInside(traffic, 'the view');
  pass(`no request left 127.0.0.1 (${[...new Set(traffic.inside)].join(' ')} and the feed)`);
  await expectSameAsClock(page, ['beijing', 'startCaption', 'start', 'endCaption', 'end'], 'the view');

  // The cues as the clock shows them: the end row amber (its warning) and
  // blinking, bright in the first half of each second and at a third in the
  // second; its caption amber throughout. The sync lamp in the state's colour.
  const cues = await page.evaluate(() => window.__vantrelState.cues);
  if (!cues || cues.end.colour !== '#ffb000' || !cues.end.blink) fail(`the state's cues: ${JSON.stringify(cues)}`);
  const colourIn = (from, to, id, property) => page.evaluate((from, to, id, property) => new Promise((resolve) => {
    const poll = () => {
      const ms = (performance.timeOrigin + performance.now() + window.__vantrelOffset) % 1000;
      if (ms >= from && ms < to) resolve(getComputedStyle(document.getElementById(id))[property]);
      else setTimeout(poll, 2);
    };
    poll();
  }), from, to, id, property);
  for (const [from, to, digits, half] of [
    [150, 400, 'rgb(255, 176, 0)', 'first'], [650, 900, 'rgb(85, 58, 0)', 'second'],
    [150, 400, 'rgb(255, 176, 0)', 'first'], [650, 900, 'rgb(85, 58, 0)', 'second'],
  ]) {
    const end = await colourIn(from, to, 'end', 'color');
    const caption = await colourIn(from, to, 'end-caption', 'color');
    const start = await colourIn(from, to, 'start', 'color');
    if (end !== digits || caption !== 'rgb(255, 176, 0)' || start !== 'rgb(255, 0, 0)') {
      fail(`in the ${half} half of a second: end digits ${end}, its caption ${caption}, start digits ${start}`);
    }
  }
  pass('the end row amber, its digits blinking (bright, then a third); the start row red');
  await waitFor(page, 'the sync lamp', () => !document.getElementById('lamp').hidden, 5000);
  const lamp = await page.evaluate(() => [window.__vantrelState.lamp.colour,
    getComputedStyle(document.getElementById('lamp')).backgroundColor]);
  const lampColours = { green: 'rgb(0, 255, 0)', amber: 'rgb(255, 176, 0)', red: 'rgb(255, 0, 0)', grey: 'rgb(128, 128, 128)' };
  if (lampColours[lamp[0]] !== lamp[1]) fail(`the lamp is ${lamp[1]} for ${lamp[0]}`);
  pass(`the sync lamp shows ${lamp[0]}`);

  // Screenshots: the rows' boxes go to the script, which counts their colours.
  await page.evaluate(() => document.fonts.ready);
  const shot = path.join(shots, 'view-1920x1080.png');
  await page.screenshot({ path: shot });
  const b = await boxes(page, SHOT_IDS);
  expectFilled(b, '1920x1080', 0.6);
  fs.writeFileSync(path.join(work, 'view-boxes.json'), JSON.stringify(b));
  console.log('screenshot: ' + shot);
  for (const [name, width, height, scale] of [['phone', 390, 844, 3], ['4k', 3840, 2160, 1]]) {
    await page.setViewport({ width, height, deviceScaleFactor: scale });
    await sleep(300);
    const sized = await boxes(page, ROW_IDS);
    expectFilled(sized, `${name} ${width}x${height}`, 0.6);
    const file = path.join(shots, `view-${name}-${width}x${height}.png`);
    await page.screenshot({ path: file });
    console.log('screenshot: ' + file);
  }
  pass('the rows fill a phone (390x844), 1920x1080 and 4K (3840x2160), inside the window');
  await page.setViewport({ width: 1920, height: 1080, deviceScaleFactor: 1 });

  // The time alone.
  const clock = await watchedPage(browser);
  await clock.page.setViewport({ width: 1920, height: 1080 });
  const clockResponse = await clock.page.goto(base + '/clock', { waitUntil: 'load' });
  if (clockResponse.status() !== 200) fail(`/clock answered ${clockResponse.status()}`);
  await waitFor(clock.page, '/clock connects', connected, 15000);
  if (await clock.page.evaluate(() => !!document.getElementById('start'))) fail('/clock shows more than the time');
  expectInside(clock.traffic, '/clock');
  await expectSameAsClock(clock.page, ['beijing'], '/clock');
  const clockShot = path.join(shots, 'clock-1920x1080.png');
  await clock.page.screenshot({ path: clockShot });
  console.log('screenshot: ' + clockShot);
  await clock.page.close();

  // Lost contact: the program is killed, then started again.
  const flipsBefore = await page.evaluate(() => window.__vantrelFlips.length);
  const killed = Date.now();
  execFileSync('wineserver', ['-k']);
  const lostText = '与演播室电脑失去联系';
  await waitFor(page, 'the page says it lost contact', (text) => {
    const status = document.getElementById('status');
    return !status.hidden && status.textContent.includes(text) && document.body.classList.contains('lost');
  }, 6000, lostText);
  const lostAfter = Date.now() - killed;
  if (lostAfter < 1500) fail(`lost contact shown ${lostAfter} ms after the kill: too early`);
  pass(`${lostAfter} ms after the kill the page says: ${await page.$eval('#status', (e) => e.textContent)}`);
  const app = spawn('wine', ['Vantrel.exe'], { cwd: work, detached: true, stdio: 'ignore' });
  app.unref();
  await waitFor(page, 'the page reconnects to the restarted program', () => {
    const status = document.getElementById('status');
    return status.hidden && window.__vantrelConnected && !document.body.classList.contains('lost');
  }, 40000);
  const reconnected = Date.now() - killed;
  await waitFor(page, 'the digits turn again', (n) => window.__vantrelFlips.length > n + 1, 5000, flipsBefore + 3);
  await expectSameAsClock(page, ['beijing', 'startCaption', 'start', 'end'], 'after reconnecting');
  expectInside(traffic, 'the view after reconnecting');
  pass(`reconnected ${reconnected} ms after the kill, the notice gone`);
  await browser.close();
}

async function offsetMode() {
  const browser = await launch({
    LD_PRELOAD: '/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1',
    FAKETIME: '-3s',
    // The monotonic clock is shifted alike (libfaketime's default): leaving
    // it alone has Chromium start slowly and its wall clock drift from -3 s.
  });
  const { page, traffic } = await watchedPage(browser);
  await page.goto(base + '/', { waitUntil: 'load' });
  // The browser's clock really is 3 s behind this machine's (and the studio PC's).
  const before = Date.now();
  const pageNow = await page.evaluate(() => Date.now());
  const after = Date.now();
  const behind = (before + after) / 2 - pageNow;
  if (Math.abs(behind - 3000) > 100) fail(`the browser's clock is ${behind} ms behind, not 3000 (faketime)`);
  pass(`the browser's clock is ${behind.toFixed(0)} ms behind`);
  await waitFor(page, 'the view connects', connected, 15000);
  await waitFor(page, 'ten probes answered', () => window.__vantrelSamples >= 10, 10000);
  const offset = await page.evaluate(() => window.__vantrelOffset);
  const delay = await page.evaluate(() => window.__vantrelDelay);
  if (Math.abs(offset - 3000) > 20) fail(`estimated offset ${offset} ms, not 3000 within 20 ms`);
  pass(`estimated offset ${offset.toFixed(2)} ms (delay ${delay.toFixed(2)} ms)`);
  await expectSameAsClock(page, ['beijing', 'startCaption', 'start', 'end'], 'the view 3 s behind');

  const phaseBefore = await page.evaluate(() => window.__vantrelState.phase);
  await page.evaluate(() => {
    window.__vantrelFlips.length = 0;
    window.__vantrelMismatches.length = 0;
    window.__vantrelChecked = 0;
  });
  await sleep(61000);
  const flips = await page.evaluate(() => window.__vantrelFlips.slice());
  if (flips.length < 58) fail(`only ${flips.length} flips in 61 s`);
  for (let i = 1; i < flips.length; i++) {
    if (flips[i].second !== flips[i - 1].second + 1) {
      fail(`the digits went from second ${flips[i - 1].second} to ${flips[i].second}`);
    }
  }
  // How far from the studio PC's second: by the page's corrected clock, and
  // by the true one (the browser's clock plus the 3 s faketime takes off).
  const fromSecond = (ms, second) => ms - second * 1000;
  const corrected = flips.map((f) => fromSecond(f.at, f.second));
  const truth = flips.map((f) => fromSecond(f.client + 3000, f.second));
  const p99 = (values) => {
    const sorted = values.map(Math.abs).sort((a, b) => a - b);
    return sorted[Math.min(sorted.length - 1, Math.ceil(0.99 * sorted.length) - 1)];
  };
  const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];
  const figures = `${flips.length} flips; after the second by the corrected clock: median ${median(corrected).toFixed(2)} ms, ` +
    `p99 ${p99(corrected).toFixed(2)} ms; by the true clock: median ${median(truth).toFixed(2)} ms, ` +
    `p99 ${p99(truth).toFixed(2)} ms; the timer late by at most ${Math.max(...flips.map((f) => f.timerLate || 0)).toFixed(2)} ms; sources ${[...new Set(flips.map((f) => f.source))].join(',')}`;
  console.log(figures);
  // The verdict is on what a fault gives (an offset off by tens of
  // milliseconds shifts the median; a flip worked out for the wrong moment
  // lands hundreds of milliseconds off), not on how promptly a loaded machine
  // runs the page's timer: the p99 is a figure, measured by make bench.
  const worst = (values) => Math.max(...values.map(Math.abs));
  if (Math.abs(median(corrected)) > 20 || Math.abs(median(truth)) > 20) {
    fail('the flips\' median is further than 20 ms from the second: ' + figures);
  }
  if (worst(corrected) > 250 || worst(truth) > 250) {
    fail('a flip came further than 250 ms from its second: ' + figures);
  }
  pass('over 60 s the digits turned at the studio PC\'s seconds (median within 20 ms, every flip within 250 ms)');
  // The texts the page worked out for each new second are the ones the push
  // for that second brought, through the start too.
  const checked = await page.evaluate(() => window.__vantrelChecked);
  const mismatches = await page.evaluate(() => window.__vantrelMismatches.slice());
  if (checked < 50) fail(`only ${checked} seconds checked against their push`);
  if (mismatches.length) fail('the page worked out other texts than the clock showed: ' + JSON.stringify(mismatches.slice(0, 3)));
  const phaseAfter = await page.evaluate(() => window.__vantrelState.phase);
  if (phaseBefore !== 'before' || phaseAfter !== 'on_air') {
    fail(`the recording went from ${phaseBefore} to ${phaseAfter}, not through the start`);
  }
  pass(`${checked} seconds turned by the page itself equal their push, through the start`);
  await expectSameAsClock(page, ['beijing', 'startCaption', 'start', 'end'], 'after 60 s');
  expectInside(traffic, 'the view 3 s behind');
  await browser.close();
}

// The studio PC's local time now plus `seconds`, as /api/start takes it.
async function studioTimeIn(seconds) {
  const state = await (await fetch(`${base}/api/state`)).json();
  const local = new Date(state.local_time.slice(0, 19) + 'Z');  // the wall clock, as if UTC
  return new Date(local.getTime() + seconds * 1000).toISOString().slice(0, 19);
}

async function moveStart(page, at, what) {
  const reply = await fetch(`${base}/api/start?at=${at}&token=s3cret`);
  if (reply.status !== 200) fail(`${what}: /api/start?at=${at} answered ${reply.status}`);
  await waitFor(page, `${what}: the page has the new start`, (at) => window.__vantrelState.start === at, 5000, at);
}

// The cue changes each segment must see, [row, text, colour, blink], in order: the end row
// through its thresholds to the end (the end 11 or 7 s after the start is moved), then, in
// `overtime`, the start row through its blink (the start moved 6 s ahead).
const CUE_SEGMENTS = {
  // 结束预警秒数=8, 结束危险秒数=4, 闪烁秒数=2, no overtime.
  danger: {
    endIn: 11,
    end: [
      ['end', '00:00:08', '#ffb000', false],
      ['end', '00:00:04', '#ff0000', false],
      ['end', '00:00:02', '#ff0000', true],
      ['end', '00:00:00', '#ff0000', false],  // the end second: no blink, still red
      ['end', '00:00:00', '#00ff00', false],  // after it, without overtime: green
    ],
    startIn: null,
  },
  // 结束预警秒数=3, 闪烁秒数=2, 超时显示=真.
  overtime: {
    endIn: 7,
    end: [
      ['end', '00:00:03', '#ffb000', false],
      ['end', '00:00:02', '#ffb000', true],
      ['end', '00:00:00', '#ffb000', false],
      ['end', '+00:00:01', '#ff0000', false],  // the first overtime second
    ],
    startIn: 6,
    start: [
      ['start', '00:00:02', '#ff0000', true],
      ['start', '00:00:00', '#ff0000', false],
    ],
  },
};

async function cuesMode() {
  const segment = CUE_SEGMENTS[shots];
  if (!segment) fail(`no cue segment ${shots}`);
  const browser = await launch({});
  const { page } = await watchedPage(browser);
  await page.goto(base + '/', { waitUntil: 'load' });
  await waitFor(page, 'the view connects', connected, 15000);
  await waitFor(page, 'ten probes answered', () => window.__vantrelSamples >= 10, 10000);
  const settings = await page.evaluate(() => window.__vantrelState.cue_settings);
  pass(`the state carries the cue settings ${JSON.stringify(settings)}`);

  // Each change must have happened as the digits turned to its second: in the
  // same turn as the recorded flip, not later when the push came.
  const expectChanges = async (expected, from, what) => {
    const changes = await page.evaluate(() => window.__vantrelCueChanges.slice());
    const flips = await page.evaluate(() => window.__vantrelFlips.slice());
    const mismatches = await page.evaluate(() => window.__vantrelMismatches.slice());
    let after = from;
    const lines = [];
    for (const [row, text, colour, blink] of expected) {
      const found = changes.findIndex((c, i) => i >= after && c.row === row && c.text === text &&
        c.colour === colour && c.blink === blink);
      if (found < 0) {
        fail(`${what}: no change of the ${row} row to ${colour}${blink ? ' blinking' : ''} at ${text}: ` +
          JSON.stringify(changes.slice(from)));
      }
      after = found + 1;
      const change = changes[found];
      const flip = flips.find((f) => f.second === change.second);
      if (!change.turn || !flip) {
        fail(`${what}: the ${row} row turned ${colour} at ${text} after its digits ` +
          `(${JSON.stringify(change)}, flip ${JSON.stringify(flip)})`);
      }
      const apart = change.client - flip.client;
      if (Math.abs(apart) > 5) fail(`${what}: ${row} ${text}: the colour ${apart.toFixed(2)} ms from the digits`);
      if (mismatches.some((m) => m.second === change.second)) {
        fail(`${what}: ${row} ${text}: the push differed from the page: ` +
          JSON.stringify(mismatches.find((m) => m.second === change.second)));
      }
      lines.push(`${row} ${text} ${colour}${blink ? ' blink' : ''} (${flip.source}, ${apart.toFixed(2)} ms)`);
    }
    pass(`${what}: the colours turned with the digits: ${lines.join('; ')}`);
  };

  // The end `endIn` seconds ahead: the start moved to an hour before it.
  let from = await page.evaluate(() => window.__vantrelCueChanges.length);
  await moveStart(page, await studioTimeIn(segment.endIn - 60), 'the end ahead');
  const last = segment.end[segment.end.length - 1];
  await waitFor(page, `the end row at ${last[1]}`, ([from, text, colour]) =>
    window.__vantrelCueChanges.slice(from).some((c) => c.row === 'end' && c.text === text && c.colour === colour),
  (segment.endIn + 5) * 1000, [from, last[1], last[2]]);
  await expectChanges(segment.end, from, `${shots}: the end row`);
  if (segment.startIn !== null) {
    from = await page.evaluate(() => window.__vantrelCueChanges.length);
    await moveStart(page, await studioTimeIn(segment.startIn), 'the start ahead');
    await waitFor(page, 'the start second', () => window.__vantrelState.phase !== 'before',
      (segment.startIn + 5) * 1000);
    await expectChanges(segment.start, from, `${shots}: the start row`);
  }
  await browser.close();
}

// A page of another origin (its address in place of SHOTS) reads nothing of
// the port: its WebSocket to the feed is refused and its fetch of the state
// fails; then the view itself connects (the port may be crowded meanwhile).
async function guardMode() {
  const elsewhere = shots;
  const browser = await launch({});
  const page = await browser.newPage();
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  const upgraded = [];
  cdp.on('Network.webSocketHandshakeResponseReceived', (event) => upgraded.push(event.response.status));
  await page.goto(elsewhere, { waitUntil: 'load' });
  await waitFor(page, 'the other origin\'s feed ends and its fetch settles',
    () => window.__feed.closed && (window.__feed.fetchFailed || window.__feed.read !== null), 15000);
  const feed = await page.evaluate(() => window.__feed);
  if (feed.opened || feed.messages || upgraded.includes(101)) {
    fail(`a page of another origin read the feed: ${JSON.stringify(feed)}, handshakes ${upgraded}`);
  }
  if (!feed.fetchFailed) fail(`a page of another origin read the state: ${feed.read}`);
  pass(`${new URL(elsewhere).origin}: the feed's handshake refused, the state unreadable`);
  const view = await browser.newPage();
  const started = Date.now();
  await view.goto(base + '/', { waitUntil: 'load' });
  await waitFor(view, 'the view connects and turns its digits', connected, 15000);
  pass(`the view connected and turned its digits ${Date.now() - started} ms after it was opened`);
  await browser.close();
}

const modes = { view: viewMode, offset: offsetMode, cues: cuesMode, guard: guardMode };
(modes[mode] || viewMode)().catch((e) => fail(e.stack || String(e)));
