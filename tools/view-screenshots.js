#!/usr/bin/env node
// Screenshots of the browser view (remote/view) with a rundown, in headless
// Debian chromium, without the program: the page's files are answered from the
// source tree, its feed by a stand-in that pushes the state of a clock on air
// (or before the next programme) each second and answers the time probes.
//   node tools/view-screenshots.js [OUT_DIR] [FACE_TTF]
// OUT_DIR defaults to build/screenshots, FACE_TTF to build/win64/digifaw.ttf
// (the face the exe carries; made by the Windows build).
'use strict';

const fs = require('fs');
const path = require('path');
const { createRequire } = require('module');

const source = path.resolve(__dirname, '..');
const puppeteer = createRequire(path.join(source, 'tools/browser/package.json'))('puppeteer-core');
const out = path.resolve(process.argv[2] || path.join(source, 'build/screenshots'));
const face = path.resolve(process.argv[3] || path.join(source, 'build/win64/digifaw.ttf'));
const ORIGIN = 'http://studio-pc.invalid:8750';

const files = {
  '/': ['remote/view/view.html', 'text/html; charset=utf-8'],
  '/view.js': ['remote/view/view.js', 'text/javascript; charset=utf-8'],
  '/view.css': ['remote/view/view.css', 'text/css; charset=utf-8'],
};

// The feed's stand-in, run in the page before view.js: a WebSocket that
// pushes window.__scene's state each second and answers probes at once.
function fakeFeed() {
  const pad = (n) => String(n).padStart(2, '0');
  const hms = (s) => `${pad(Math.floor(s / 3600))}:${pad(Math.floor(s / 60) % 60)}:${pad(s % 60)}`;
  const iso = (ms) => {
    const d = new Date(ms);
    return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}T${pad(d.getHours())}:${pad(d.getMinutes())}:${pad(d.getSeconds())}`;
  };
  class FakeSocket {
    constructor() {
      this.readyState = 0;
      setTimeout(() => {
        this.readyState = 1;
        if (this.onopen) this.onopen();
        this.push();
        this.timer = setInterval(() => this.push(), 1000);
      }, 10);
    }
    state() {
      const now = Date.now();
      const second = Math.floor(now / 1000);
      const scene = window.__scene;
      const toStart = scene.start - second;
      const toEnd = toStart + scene.length;
      const started = toStart < 0;
      const local = new Date(now);
      return {
        type: 'state',
        readouts: {
          beijing: `${pad(local.getHours())}:${pad(local.getMinutes())}:${pad(local.getSeconds())}`,
          start_caption: started ? '开播正计：' : '开播倒计：',
          start: hms(Math.abs(toStart)),
          end: started ? hms(Math.max(0, toEnd)) : '00:00:00',
        },
        local_time: iso(now) + '.000',
        unix_ms: now,
        seconds_to_start: started ? null : toStart,
        seconds_since_start: started ? -toStart : null,
        seconds_to_end: toEnd,
        cues: {
          start: { phase: 'normal', colour: '#ff0000', blink: false },
          end: { phase: 'normal', colour: '#00ff00', blink: false },
        },
        cue_settings: { warning_seconds: 0, danger_seconds: 0, blink_seconds: 0, overtime: false },
        lamp: null,
        clock_steps: 0,
        programme: scene.programme ? { ...scene.programme, start: iso(scene.start * 1000),
                                       end: iso((scene.start + scene.length) * 1000) } : null,
        next: scene.next ? { ...scene.next, start: iso(scene.next.at * 1000) } : null,
      };
    }
    push() {
      if (this.readyState === 1 && this.onmessage) this.onmessage({ data: JSON.stringify(this.state()) });
    }
    send(text) {
      const msg = JSON.parse(text);
      const now = Date.now();
      setTimeout(() => this.onmessage && this.onmessage({ data: JSON.stringify({
        type: 'probe', client_send: msg.client_send, server_receive: now, server_send: now, clock_steps: 0,
      }) }), 1);
    }
    close() {
      this.readyState = 3;
      clearInterval(this.timer);
    }
  }
  FakeSocket.CONNECTING = 0;
  FakeSocket.OPEN = 1;
  window.WebSocket = FakeSocket;
}

async function shoot(browser, name, viewport, scene) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    const url = new URL(request.url());
    if (url.origin !== ORIGIN) return request.abort();
    if (url.pathname === '/face.ttf') {
      return request.respond({ status: 200, contentType: 'font/ttf', body: fs.readFileSync(face) });
    }
    const file = files[url.pathname];
    if (!file) return request.respond({ status: 404, body: '' });
    return request.respond({ status: 200, contentType: file[1],
                             body: fs.readFileSync(path.join(source, file[0])) });
  });
  await page.evaluateOnNewDocument(`window.__scene = ${JSON.stringify(scene)};`);
  await page.evaluateOnNewDocument(fakeFeed);
  await page.goto(ORIGIN + '/');
  await page.waitForFunction(() => window.__vantrelConnected === true, { timeout: 15000 });
  await page.waitForFunction(() => !document.getElementById('programme').hidden, { timeout: 15000 });
  await new Promise((resolve) => setTimeout(resolve, 1500));  // the fit after the fonts
  const line = await page.$eval('#programme', (node) => node.textContent);
  const file = path.join(out, name);
  await page.screenshot({ path: file });
  await page.close();
  console.log(`${file}: ${line}`);
}

(async () => {
  if (!fs.existsSync(face)) {
    console.error(`view-screenshots: no ${face}: build the Windows program first`);
    process.exit(1);
  }
  fs.mkdirSync(out, { recursive: true });
  const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    userDataDir: fs.mkdtempSync('/tmp/vantrel-view-shots-'),
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-extensions',
           '--disable-sync', '--disable-background-networking'],
  });
  const now = Math.floor(Date.now() / 1000);
  const onAir = {
    start: now - 754, length: 1770,
    programme: { name: '午间新闻', item: 0 },
    next: { name: '生活周刊', item: 1, at: now - 754 + 1800 },
  };
  const nextStart = (Math.floor(now / 60) + 22) * 60;
  const before = {
    start: nextStart, length: 1800, programme: null,
    next: { name: '晚间新闻', item: 2, at: nextStart },
  };
  try {
    await shoot(browser, 'view-programme-on-air.png', { width: 1280, height: 720 }, onAir);
    await shoot(browser, 'view-programme-next.png', { width: 1280, height: 720 }, before);
    await shoot(browser, 'view-programme-phone.png', { width: 390, height: 844, deviceScaleFactor: 2 },
                before);
  } finally {
    await browser.close();
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
