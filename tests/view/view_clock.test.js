// The browser view's clock (remote/view/view.js, as the exe serves it) on a
// virtual clock: a fake page, a fake feed that plays the studio PC (its
// pushes at each second and at every change, its probe replies, its count of
// clock steps) and timers that run on virtual time. Run by ctest with
// `node --test`.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const vm = require('vm');

const VIEW_JS = fs.readFileSync(path.join(__dirname, '../../remote/view/view.js'), 'utf8');
const ZONE_MS = 8 * 3600 * 1000;  // the studio PC's zone, Beijing time
const HOUR = 3600 * 1000;

const pad = (n) => String(n).padStart(2, '0');
function hms(unixSecond) {
  const d = new Date(unixSecond * 1000 + ZONE_MS);
  return `${pad(d.getUTCHours())}:${pad(d.getUTCMinutes())}:${pad(d.getUTCSeconds())}`;
}
function localIso(unixMs) {
  const d = new Date(Math.floor(unixMs) + ZONE_MS);
  return d.toISOString().slice(0, 23);
}

// Virtual time: timers in order of their due moment. Every reading of the
// clock moves it on a little, as a real one does (the view waits for a
// second boundary in a loop).
class VirtualTime {
  constructor() {
    this.now = 0;
    this.seq = 0;
    this.timers = new Map();
  }
  read() {
    this.now += 0.01;
    return this.now;
  }
  add(fn, ms, repeat) {
    const id = ++this.seq;
    const wait = Math.max(0, Number(ms) || 0);
    this.timers.set(id, { due: this.now + wait, fn, repeat: repeat ? Math.max(1, wait) : 0, id });
    return id;
  }
  clear(id) {
    this.timers.delete(id);
  }
  // Runs every timer due up to `until`.
  runUntil(until) {
    for (;;) {
      let next = null;
      for (const t of this.timers.values()) {
        if (!next || t.due < next.due || (t.due === next.due && t.id < next.id)) next = t;
      }
      if (!next || next.due > until) break;
      this.now = Math.max(this.now, next.due);
      if (next.repeat) next.due += next.repeat;
      else this.timers.delete(next.id);
      next.fn();
    }
    this.now = Math.max(this.now, until);
  }
}

// The studio PC: its clock (this device's plus `ahead`, which a step
// changes), the feed's pushes and probe replies, `wayMs` each way.
class Studio {
  constructor(time, options) {
    this.time = time;
    this.deviceOrigin = 1_781_000_000_000;  // this device's clock at virtual 0
    this.ahead = options.ahead ?? 2_345;    // the studio clock against this device's
    this.wayMs = options.wayMs ?? 2;
    this.pushLateMs = options.pushLateMs ?? 25;  // the feed's wait after the second
    this.counts = options.counts ?? true;       // counts the steps and sends clock_steps
    this.stamps = options.stamps ?? true;       // sends unix_ms with each state
    this.noticeMs = options.noticeMs ?? 100;    // a step is noticed at the next tick
    this.steps = 0;
    this.sockets = [];
    this.reports = [];  // the views' reports, with the studio clock when each came
    this.urls = [];     // the addresses the feed was opened at
    this.pushTimer = null;
    this.start = Math.floor(this.clock() / 1000) + 7200;  // the start, a Unix second
  }
  clock() {
    return this.deviceOrigin + this.time.now + this.ahead;
  }
  stateAt(unixMs) {
    const second = Math.floor(unixMs / 1000);
    const toStart = this.start - second;
    const msg = {
      type: 'state',
      readouts: { beijing: hms(second), start_caption: '开播倒计：', start: '', end: '' },
      local_time: localIso(unixMs),
      seconds_to_start: toStart,
      seconds_since_start: null,
      seconds_to_end: toStart + 3600,
    };
    msg.readouts.start = `${pad(Math.floor(toStart / 3600))}:${pad(Math.floor(toStart / 60) % 60)}:${pad(toStart % 60)}`;
    msg.readouts.end = '00:00:00';
    if (this.counts) msg.clock_steps = this.steps;
    if (this.stamps) msg.unix_ms = Math.floor(unixMs);
    // The rundown's programmes, as a program with a rundown sends them.
    if (this.programmes) Object.assign(msg, this.programmes);
    return msg;
  }
  deliver(ws, msg) {
    const text = JSON.stringify(msg);
    this.time.add(() => {
      if (ws.readyState === 1 && ws.onmessage) ws.onmessage({ data: text });
    }, this.wayMs);
  }
  push() {
    for (const ws of this.sockets) this.deliver(ws, this.stateAt(this.clock()));
  }
  // A push `pushLateMs` after each whole second of the studio clock.
  schedulePushes() {
    this.time.clear(this.pushTimer);
    const now = this.clock();
    const next = (Math.floor(now / 1000) + 1) * 1000 + this.pushLateMs;
    this.pushTimer = this.time.add(() => {
      this.push();
      this.schedulePushes();
    }, next - now);
  }
  probe(ws, text) {
    const msg = JSON.parse(text);
    if (msg.type === 'report') {
      this.reports.push({ at: this.clock(), report: msg });
      return;
    }
    this.time.add(() => {
      const reply = {
        type: 'probe', client_send: msg.client_send,
        server_receive: this.clock(), server_send: this.clock() + 0.05,
      };
      if (this.counts) reply.clock_steps = this.steps;
      this.deliver(ws, reply);
    }, this.wayMs);
  }
  // The studio clock steps by `ms`; the program notices it at its next tick,
  // counts it and pushes at once.
  step(ms) {
    this.ahead += ms;
    this.schedulePushes();
    if (!this.counts) return;
    this.time.add(() => {
      this.steps += 1;
      this.time.add(() => this.push(), this.pushLateMs);
    }, this.noticeMs);
  }
}

// view.js in a page of its own: fake elements, a fake WebSocket to `studio`.
function openView(time, studio, options = {}) {
  const elements = {};
  const element = () => {
    const classes = new Set();
    return {
      textContent: '', hidden: false, title: '', style: {}, scrollWidth: 500, scrollHeight: 300,
      classList: {
        toggle(name, on) { if (on) classes.add(name); else classes.delete(name); },
        contains: (name) => classes.has(name),
      },
    };
  };
  for (const id of ['beijing', 'start-caption', 'start', 'end-caption', 'end', 'lamp', 'status', 'face', 'rows', 'programme']) {
    elements[id] = element();
  }
  class FakeSocket {
    constructor(url) {
      this.readyState = 0;
      studio.urls.push(url);
      studio.sockets.push(this);
      time.add(() => {
        this.readyState = 1;
        if (this.onopen) this.onopen();
        studio.deliver(this, studio.stateAt(studio.clock()));
      }, 1);
    }
    send(text) {
      if (this.readyState === 1) studio.probe(this, text);
    }
    close() {
      this.readyState = 3;
      studio.sockets = studio.sockets.filter((s) => s !== this);
    }
  }
  FakeSocket.CONNECTING = 0;
  FakeSocket.OPEN = 1;
  const page = {
    document: {
      body: { dataset: { view: options.page || 'rows' }, classList: { toggle() {} } },
      getElementById: (id) => elements[id] || null,
    },
    performance: { timeOrigin: studio.deviceOrigin, now: () => time.read() },
    setTimeout: (fn, ms, ...args) => time.add(() => fn(...args), ms),
    clearTimeout: (id) => time.clear(id),
    setInterval: (fn, ms) => time.add(fn, ms, true),
    clearInterval: (id) => time.clear(id),
    WebSocket: FakeSocket,
    location: { protocol: 'http:', host: '127.0.0.1:8750', search: options.search || '' },
    innerWidth: 1920,
    innerHeight: 1080,
    addEventListener() {},
  };
  page.window = page;
  vm.createContext(page);
  vm.runInContext(VIEW_JS, page, { filename: 'view.js' });
  return { page, elements, shown: () => elements.beijing.textContent };
}

// Runs the view against the studio and samples what it shows every 10 ms in
// the middle of the studio's seconds (away from the boundaries, where the view
// may turn a millisecond either side of the studio clock). Returns the virtual
// moments at which it showed another second than the studio clock.
function sampleWrong(time, studio, view, from, until) {
  const wrong = [];
  for (let t = from; t < until; t += 10) {
    time.runUntil(t);
    const fraction = ((studio.clock() % 1000) + 1000) % 1000;
    if (fraction < 100 || fraction > 900) continue;
    if (view.shown() !== hms(Math.floor(studio.clock() / 1000))) wrong.push(t);
  }
  return wrong;
}

function setUp(options = {}) {
  const time = new VirtualTime();
  const studio = new Studio(time, options);
  studio.schedulePushes();
  const view = openView(time, studio, options);
  return { time, studio, view };
}

test('the view turns its digits with the studio clock and on time', () => {
  const { time, studio, view } = setUp();
  time.runUntil(3000);
  assert.deepStrictEqual(sampleWrong(time, studio, view, 3000, 13000), []);
  const flips = view.page.__vantrelFlips.filter((f) => f.source === 'timer');
  assert.ok(flips.length >= 9, `${flips.length} flips by the timer`);
  for (const f of flips) {
    const late = f.at - f.second * 1000;
    assert.ok(late >= 0 && late < 5, `second ${f.second} turned ${late.toFixed(2)} ms after it`);
  }
});

test('a push that comes late is carried on, never shown as a second gone by', () => {
  // The feed's pushes arrive 1.04 s after their second: always one behind.
  const { time, studio, view } = setUp({ pushLateMs: 1040 });
  time.runUntil(4000);
  assert.deepStrictEqual(sampleWrong(time, studio, view, 4000, 14000), []);
});

// Steps of the studio clock: counted by the program (the count goes up at its
// next tick, and it pushes at once), missed by it (only the probes and the
// states' own readings of the clock show the step), or from an older program
// that sends neither the count nor its readings. The view shows the studio's
// second again within 1.5 s.
const STEPS = [-500, 500, -2000, 2000, -20000, 20000, -HOUR, HOUR];
const PHASES = [50, 450, 850];  // where in the studio's second the step comes, ms
const RECOVERY_LIMIT_MS = 1500;

const PROGRAMS = [
  { how: 'counted', counts: true, stamps: true },
  { how: 'missed by the program', counts: false, stamps: true },
  { how: 'from an older program', counts: false, stamps: false },
];
for (const { how, counts, stamps } of PROGRAMS) {
  for (const stepMs of STEPS) {
    const what = `${stepMs > 0 ? 'forward' : 'back'} ${Math.abs(stepMs) / 1000} s, ${how}`;
    test(`a step ${what}: the view follows within ${RECOVERY_LIMIT_MS / 1000} s`, () => {
      const figures = [];
      for (const phase of PHASES) {
        const { time, studio, view } = setUp({ counts, stamps });
        time.runUntil(5000);
        // Run on to the phase of the second at which the step comes.
        const at = time.now + ((phase - (studio.clock() % 1000)) + 2000) % 1000;
        assert.deepStrictEqual(sampleWrong(time, studio, view, 5000, at), [], 'before the step');
        time.runUntil(at);
        studio.step(stepMs);
        const wrong = sampleWrong(time, studio, view, at, at + 8000);
        const recovered = wrong.length ? wrong[wrong.length - 1] + 10 - at : 0;
        figures.push(recovered);
        assert.ok(recovered <= RECOVERY_LIMIT_MS,
          `stepped at ${phase} ms into the second: wrong until ${recovered} ms after the step`);
        // Wrong only in one stretch right after the step, never later.
        for (const t of wrong) assert.ok(t - at <= RECOVERY_LIMIT_MS);
        if (counts) assert.ok(view.page.__vantrelSteps >= 1, 'the view noticed the step');
      }
      console.log(`# step ${what}: showed the studio's second again after ${figures.join(', ')} ms (step at ${PHASES.join(', ')} ms into the second)`);
    });
  }
}

test('a reconnect after the studio PC was restarted with its clock set back', () => {
  const { time, studio, view } = setUp();
  time.runUntil(5000);
  // The program restarts: the connection drops, its count starts from 0.
  for (const ws of [...studio.sockets]) {
    ws.readyState = 3;
    studio.sockets = studio.sockets.filter((s) => s !== ws);
    if (ws.onclose) ws.onclose();
  }
  studio.ahead -= 20000;
  studio.steps = 0;
  studio.schedulePushes();
  time.runUntil(5000 + 2000);
  assert.deepStrictEqual(sampleWrong(time, studio, view, 7000, 12000), []);
});

// The rundown's line under the rows: what the studio PC's state says of the
// programme on air and the next, as the state of each push has it.
test('the programme on air, else the next with its start, under the rows', () => {
  const { time, studio, view } = setUp();
  const line = view.elements.programme;
  const today = localIso(studio.clock()).slice(0, 10);
  const at = (days, hms) => {
    const d = new Date(Date.parse(today + 'T00:00:00Z') + days * 86400000);
    return d.toISOString().slice(0, 10) + 'T' + hms;
  };
  const cases = [
    { what: 'without a rundown', programmes: { programme: null, next: null }, text: '', hidden: true },
    { what: 'from a program without a rundown line', programmes: null, text: '', hidden: true },
    { what: 'on air',
      programmes: { programme: { name: '午间新闻', start: at(0, '12:00:00'), end: at(0, '12:29:30'), item: 0 },
                    next: { name: '生活周刊', start: at(0, '12:30:00'), item: 1 } },
      text: '午间新闻', hidden: false, next: false },
    { what: 'the next today',
      programmes: { programme: null, next: { name: '晚间新闻', start: at(0, '20:00:00'), item: 2 } },
      text: '下一节目 20:00 晚间新闻', hidden: false, next: true },
    { what: 'the next at a start with seconds',
      programmes: { programme: null, next: { name: '天气', start: at(0, '19:29:30'), item: 3 } },
      text: '下一节目 19:29:30 天气', hidden: false, next: true },
    { what: 'the next on a later day, with its date',
      programmes: { programme: null, next: { name: '早间新闻', start: at(1, '06:00:00'), item: 0 } },
      text: `下一节目 ${Number(at(1, '').slice(5, 7))}月${Number(at(1, '').slice(8, 10))}日 06:00 早间新闻`,
      hidden: false, next: true },
    { what: 'the next without a name',
      programmes: { programme: null, next: { name: '', start: at(0, '21:00:00'), item: 4 } },
      text: '下一节目 21:00', hidden: false, next: true },
    { what: 'on air without a name', programmes: { programme: { name: '', start: at(0, '12:00:00'),
      end: at(0, '13:00:00'), item: 0 }, next: null }, text: '', hidden: true },
    { what: 'a start that is not a time', programmes: { programme: null, next: { name: 'x', start: 'soon' } },
      text: '', hidden: true },
  ];
  let t = 2000;
  for (const c of cases) {
    studio.programmes = c.programmes;
    t += 1500;
    time.runUntil(t);
    assert.strictEqual(line.textContent, c.text, c.what);
    assert.strictEqual(line.hidden, c.hidden, c.what);
    if (!c.hidden) assert.strictEqual(line.classList.contains('next'), c.next, c.what);
  }
  // The digits kept turning with the studio clock all along.
  assert.deepStrictEqual(sampleWrong(time, studio, view, t, t + 3000), []);
});

// The report the view sends every two seconds for the operator's /displays:
// its offset (+ when this device is ahead), the round trip of its chosen
// probe, and how late its last turns came, all from what it measured.
const REPORT_CASES = [
  { what: 'a device 2.345 s behind', ahead: 2_345, wayMs: 2, page: 'rows', expectPage: '/' },
  { what: 'a device 3 s ahead, on /clock', ahead: -3_000, wayMs: 5, page: 'clock', expectPage: '/clock' },
  { what: 'a device on time, far away', ahead: 0, wayMs: 40, page: 'rows', expectPage: '/' },
];
for (const c of REPORT_CASES) {
  test(`the view reports what it measured: ${c.what}`, () => {
    const { time, studio, view } = setUp({ ahead: c.ahead, wayMs: c.wayMs, page: c.page });
    time.runUntil(12000);
    const reports = studio.reports.map((r) => r.report);
    // One every two seconds: five or six in twelve.
    assert.ok(reports.length >= 5 && reports.length <= 6, `${reports.length} reports in 12 s`);
    const gaps = studio.reports.slice(1).map((r, i) => r.at - studio.reports[i].at);
    for (const gap of gaps) assert.ok(Math.abs(gap - 2000) < 50, `a report ${gap} ms after the last`);
    const last = reports[reports.length - 1];
    assert.deepStrictEqual(Object.keys(last).sort(),
      ['flip_late_max_ms', 'flip_late_median_ms', 'flips', 'offset_ms', 'page', 'round_trip_ms', 'type']);
    assert.strictEqual(last.type, 'report');
    assert.strictEqual(last.page, c.expectPage);
    // The device minus the studio: the opposite of how far the studio is ahead.
    assert.ok(Math.abs(last.offset_ms - -c.ahead) < 0.5, `offset ${last.offset_ms}, device ${-c.ahead} ms off`);
    assert.ok(Math.abs(last.offset_ms - -view.page.__vantrelOffset) < 0.01, 'the offset the view uses');
    assert.ok(Math.abs(last.round_trip_ms - 2 * c.wayMs) < 0.5, `round trip ${last.round_trip_ms}`);
    // The lateness of its last turns, as its own records of them give it.
    const regular = view.page.__vantrelFlips.filter((f, i, all) => i > 0 && f.second === all[i - 1].second + 1);
    const late = regular.slice(-last.flips).map((f) => f.at - f.second * 1000);
    assert.ok(last.flips >= 8 && last.flips <= 20, `${last.flips} flips`);
    const sorted = late.slice().sort((a, b) => a - b);
    const mid = Math.floor(sorted.length / 2);
    const median = sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
    assert.ok(Math.abs(last.flip_late_max_ms - Math.max(...late)) < 0.02, `max ${last.flip_late_max_ms}`);
    assert.ok(Math.abs(last.flip_late_median_ms - median) < 0.02, `median ${last.flip_late_median_ms}`);
    assert.ok(last.flip_late_max_ms >= 0 && last.flip_late_max_ms < 5);
    // The first, two seconds in, already has the offset.
    assert.ok(Number.isFinite(reports[0].offset_ms), 'measured within two seconds');
  });
}

test('a report\'s flips are the last twenty regular turns', () => {
  const { time, studio } = setUp();
  time.runUntil(40000);
  const counts = studio.reports.map((r) => r.report.flips);
  assert.strictEqual(counts[counts.length - 1], 20);
  assert.ok(counts.every((n, i) => i === 0 || n >= counts[i - 1]), `counts ${counts}`);
});

test('a view key on the page\'s address goes on to the feed', () => {
  const cases = [
    { search: '', url: 'ws://127.0.0.1:8750/ws' },
    { search: '?key=abc123', url: 'ws://127.0.0.1:8750/ws?key=abc123' },
    { search: '?size=4k&key=a%20b%26c', url: 'ws://127.0.0.1:8750/ws?key=a%20b%26c' },
    { search: '?monkey=1', url: 'ws://127.0.0.1:8750/ws' },
  ];
  for (const c of cases) {
    const { time, studio } = setUp({ search: c.search });
    time.runUntil(500);
    assert.deepStrictEqual(studio.urls, [c.url], c.search);
  }
});
