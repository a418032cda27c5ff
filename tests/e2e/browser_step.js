// Headless Chromium on the browser view of a Vantrel.exe whose clock is
// stepped back 20 s (libfaketime's timestamp file, written here): the view's
// digits show the stepped clock within 1.5 s and agree with the clock
// window's (read by the probe). Called by browser_step_test.sh.
//
//   node browser_step.js PORT WORK STAMP PROBE
//
// STAMP is the timestamp file the program reads its clock offset from, PROBE
// the probe.exe of the same build (run by `wine` from the caller's
// environment).
'use strict';

const { createRequire } = require('module');
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');

const source = process.env.VANTREL_SOURCE;
const puppeteer = createRequire(path.join(source, 'tools/browser/package.json'))('puppeteer-core');

const [port, work, stamp, probe] = process.argv.slice(2);
const STEP_MS = -20000;
const LIMIT_MS = 1500;

function fail(message) {
  console.error('FAIL: ' + message);
  process.exit(1);
}
const pass = (message) => console.log('ok: ' + message);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function clockWindowTime() {
  const dump = execFileSync('wine', [probe, 'dump', 'Vantrel'], { encoding: 'utf8', timeout: 20000 });
  const line = dump.split(/\r?\n/).find((l) => l.startsWith('control|BeijingReadout|'));
  return line ? line.split('|')[3] : null;
}

const pageTime = (page) => page.evaluate(() => document.getElementById('beijing').textContent);

// The page's text equals the clock window's, read just before or just after
// it (a second may turn in between).
async function sameAsClock(page) {
  const before = await pageTime(page);
  const clock = clockWindowTime();
  const after = await pageTime(page);
  return { same: clock === before || clock === after, before, clock, after };
}

// The machine's local time of day (the program's zone under Wine) at `ms`.
function timeOfDay(ms) {
  return new Date(ms).toTimeString().slice(0, 8);
}

// Whether `text` is the time of day, shifted by `shiftMs`, of some moment
// from `from` to `to` (machine ms).
function shownBetween(text, from, to, shiftMs) {
  for (let t = Math.floor((from + shiftMs) / 1000) * 1000; t <= to + shiftMs; t += 1000) {
    if (text === timeOfDay(t)) return true;
  }
  return false;
}

(async () => {
  const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    userDataDir: path.join(work, 'chromium-profile'),
    args: [
      '--no-sandbox', '--disable-gpu', '--no-first-run', '--no-default-browser-check',
      '--disable-extensions', '--disable-sync', '--disable-component-update',
      '--disable-background-networking', '--disable-background-timer-throttling',
      '--disable-renderer-backgrounding', '--disable-backgrounding-occluded-windows',
    ],
  });
  try {
    const page = await browser.newPage();
    await page.goto(`http://127.0.0.1:${port}/`, { waitUntil: 'load' });
    try {
      await page.waitForFunction(
        () => window.__vantrelConnected && window.__vantrelSamples >= 10 && window.__vantrelFlips.length >= 2,
        { timeout: 20000, polling: 50 });
    } catch (e) {
      fail('the view did not connect and turn its digits');
    }
    let from = Date.now();
    let check = await sameAsClock(page);
    if (!check.same) check = await sameAsClock(page);
    if (!check.same) fail(`before the step the page showed ${check.before}/${check.after}, the clock window ${check.clock}`);
    if (!shownBetween(check.clock, from, Date.now(), 0)) {
      fail(`before the step the clock window showed ${check.clock}, not the machine's ${timeOfDay(Date.now())}`);
    }
    pass(`before the step the page shows ${check.clock} as the clock window`);

    // Every text the page shows from now on, with this machine's time (the
    // browser's clock is not stepped).
    await page.evaluate(() => {
      const node = document.getElementById('beijing');
      window.__shownTexts = [{ at: Date.now(), text: node.textContent }];
      new MutationObserver(() => window.__shownTexts.push({ at: Date.now(), text: node.textContent }))
        .observe(node, { childList: true, characterData: true, subtree: true });
    });
    // Half way into a second, so that no turn of the digits falls on the step.
    await sleep(1500 - (Date.now() % 1000));
    const stepAt = Date.now();
    fs.writeFileSync(stamp, `${STEP_MS / 1000}\n`);
    await sleep(6000);
    const shown = await page.evaluate(() => window.__shownTexts);

    // What the page showed at each moment after the step, against the
    // stepped clock; moments within 100 ms of its seconds are left out (the
    // program and the page turn a few milliseconds apart).
    let lastWrong = null;
    for (let t = stepAt + 10; t < stepAt + 5500; t += 10) {
      const clock = t + STEP_MS;
      if (clock % 1000 < 100 || clock % 1000 > 900) continue;
      let text = null;
      for (const s of shown) if (s.at <= t) text = s.text;
      if (text !== timeOfDay(clock)) lastWrong = { after: t - stepAt, text, expected: timeOfDay(clock) };
    }
    const recovered = lastWrong ? lastWrong.after + 10 : 0;
    console.log(`figure: after the step back of 20 s the page showed the stepped clock within ${recovered} ms` +
      (lastWrong ? ` (last wrong: ${lastWrong.text} for ${lastWrong.expected})` : ''));
    if (recovered > LIMIT_MS) fail(`the page showed ${lastWrong.text} for ${lastWrong.expected} ${lastWrong.after} ms after the step`);

    // The clock window and the page agree on the stepped clock.
    let agreed = 0;
    from = Date.now();
    for (let i = 0; i < 3; i++) {
      check = await sameAsClock(page);
      if (check.same) agreed += 1;
      else console.log(`  page ${check.before}/${check.after}, clock window ${check.clock}`);
    }
    if (agreed < 2) fail('after the step the page and the clock window differ');
    if (!shownBetween(check.clock, from, Date.now(), STEP_MS)) {
      fail(`the clock window shows ${check.clock}: the step did not reach the program`);
    }
    pass(`after the step the page shows ${check.clock} as the clock window, 20 s behind this machine`);

    const state = await page.evaluate(() => window.__vantrelState);
    if (!(state.clock_steps >= 1)) fail(`the state counts ${state.clock_steps} clock steps`);
    pass(`the program noticed the step itself (no WM_TIMECHANGE): the state counts ${state.clock_steps}`);
    // The sync lamp asks again only 64 s after its first query (at the
    // program's start): until then it stays grey.
    if (!state.lamp || state.lamp.colour !== 'grey') fail(`after the step the lamp is ${JSON.stringify(state.lamp)}`);
    pass('after the step the sync lamp is grey in the state');
  } finally {
    await browser.close();
  }
})().catch((e) => fail(e.stack || String(e)));
