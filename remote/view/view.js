// The clock in a browser: the feed (/ws) gives what the studio PC's clock
// shows; the time probes give the offset between this device's clock and the
// studio PC's. The digits turn at the studio PC's second boundaries (by this
// device's clock corrected for the offset), computing the new second's texts
// and cue colours from the last state when its push has not come yet, and are
// reconciled with every push. When the studio PC's clock is stepped (its count
// of steps changes, or a probe disagrees with the offset), the view measures
// afresh and follows it, backwards as well as forwards.
//
// Every two seconds the view reports over the feed how well it keeps to the
// studio clock (remote/displays.h): its offset (+ when this device's clock
// is ahead of the studio PC's), the round trip of the probe it chose, and
// how late its last regular turns of the digits came after the studio's
// second by its own corrected clock (median and worst). The operator's
// /displays page lists the reports. A view key given as ?key= on the page's
// address goes on to the feed.
'use strict';

(() => {
  const UP = '开播正计：';
  const DOWN = '开播倒计：';
  const GREEN = '#00ff00';
  const RED = '#ff0000';
  const AMBER = '#ffb000';
  const LAMP_COLOURS = { green: '#00ff00', amber: '#ffb000', red: '#ff0000', grey: '#808080' };
  const LOST_AFTER_MS = 3000;    // without a message for this long, contact is lost
  const SAMPLE_WINDOW = 32;      // the probe samples the offset is chosen from
  const FIRST_PROBES = 10;       // sent 100 ms apart on each connection, then one a second
  // The flip timer fires this early before a whole second, then waits for it:
  // a timer may run late when the device is busy.
  const EARLY_MS = 20;
  // The second on screen goes back only when the studio clock is this far
  // before it: measurements wobble by a millisecond or two.
  const BACK_MS = 50;
  const FLIP_RECORDS = 600;
  const REPORT_MS = 2000;   // a report every so often
  const LATE_WINDOW = 20;   // the flips a report's lateness is taken from

  const clockOnly = document.body.dataset.view === 'clock';
  // The view key as given on the page's address, still percent-encoded.
  const keyMatch = /[?&]key=([^&#]*)/.exec(String(location.search || ''));
  const keyQuery = keyMatch ? '?key=' + keyMatch[1] : '';
  const el = (id) => document.getElementById(id);
  const view = {
    beijing: el('beijing'),
    startCaption: el('start-caption'),
    start: el('start'),
    endCaption: el('end-caption'),
    end: el('end'),
    lamp: el('lamp'),
    status: el('status'),
    face: el('face'),
    rows: el('rows'),
    programme: el('programme'),
  };

  // This device's clock in Unix milliseconds, to the microsecond where the
  // browser allows, and never stepping back within the page.
  const clientNow = () => performance.timeOrigin + performance.now();

  // --- The offset: the lowest-delay probe of the recent ones.
  let samples = [];
  let offset = null;  // studio PC minus this device, ms
  let delay = null;   // round trip of the chosen sample, ms
  const studioNow = () => clientNow() + (offset ?? 0);
  // The studio PC's count of clock steps as last seen on this connection.
  let clockSteps = null;
  // The offset was dropped after a step: once measured again, the view shows
  // the studio's second of that moment, whichever way it went.
  let remeasuring = false;
  window.__vantrelSteps = 0;  // steps the view has followed (for the tests)

  // A message's count of clock steps; true when it changed: the probes and
  // the offset from before are dropped, and the view measures afresh.
  function noteClockSteps(msg) {
    const steps = msg.clock_steps;
    if (!Number.isFinite(steps)) return false;
    const changed = clockSteps !== null && steps !== clockSteps;
    clockSteps = steps;
    if (!changed) return false;
    dropClock();
    window.__vantrelSteps += 1;
    startProbes();
    return true;
  }

  // Forgets what was measured of the studio clock: until a probe answers
  // again, states show as they come, and then the studio's second of that
  // moment, whichever way it lies from the one on screen.
  function dropClock() {
    samples = [];
    offset = null;
    delay = null;
    shown = null;
    remeasuring = true;
    clearTimeout(tickTimer);
  }

  function addSample(reply, received) {
    const t1 = Number(reply.client_send);
    const t2 = Number(reply.server_receive);
    const t3 = Number(reply.server_send);
    if (![t1, t2, t3].every(Number.isFinite) || received < t1) return;
    const sample = {
      offset: ((t2 - t1) + (t3 - received)) / 2,
      delay: (received - t1) - (t3 - t2),
    };
    // A probe that disagrees with the chosen offset by more than the two
    // round trips allow: the studio clock (or this device's) was stepped, and
    // the older probes measured the clock as it was.
    if (offset !== null && Math.abs(sample.offset - offset) > sample.delay + delay) {
      samples = [];
      window.__vantrelSteps += 1;
    }
    samples.push(sample);
    if (samples.length > SAMPLE_WINDOW) samples.shift();
    const best = samples.reduce((a, b) => (b.delay < a.delay ? b : a));
    const first = offset === null;
    const moved = !first && best.offset !== offset;
    offset = best.offset;
    delay = best.delay;
    window.__vantrelOffset = offset;
    window.__vantrelDelay = delay;
    window.__vantrelSamples = samples.length;
    if (first && remeasuring) {
      // Measured again after a step: the studio's second now, from the last
      // state, whether that came before the step or after it.
      remeasuring = false;
      if (last) show(Math.floor(studioNow() / 1000), 'state');
      scheduleTick();
    } else if (first) {
      if (last) show(secondsOf(last).shown, 'state');
      scheduleTick();
    } else if (moved) {
      // The second on screen may lie ahead of the studio clock now.
      const now = studioNow();
      if (last && shown !== null && now < shown * 1000 - BACK_MS) {
        show(Math.floor(now / 1000), 'probe', null, true);
      }
      scheduleTick();
    }
  }

  // --- Texts.
  const pad = (n) => (n < 10 ? '0' : '') + n;
  function hms(total) {
    const h = Math.floor(total / 3600);
    const m = Math.floor((total - h * 3600) / 60);
    return pad(h) + ':' + pad(m) + ':' + pad(total - h * 3600 - m * 60);
  }
  function parseHms(text) {
    const m = /^(\d+):(\d\d):(\d\d)$/.exec(String(text));
    return m ? Number(m[1]) * 3600 + Number(m[2]) * 60 + Number(m[3]) : null;
  }
  function dimmed(colour) {
    const m = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(colour);
    if (!m) return colour;
    return '#' + m.slice(1).map((c) => pad16(Math.floor(parseInt(c, 16) / 3))).join('');
  }
  const pad16 = (n) => (n < 16 ? '0' : '') + n.toString(16);
  const validColour = (c) => (typeof c === 'string' && /^#[0-9a-f]{6}$/i.test(c) ? c : null);

  // --- The last state and the studio seconds it belongs to.
  let last = null;  // {msg, received: client ms, at: its seconds once known}

  // The Unix second, near `around` (ms), whose seconds are `ss`: the local
  // wall clock and Unix time agree in the seconds (zones differ by minutes).
  function secondNear(ss, around) {
    const base = Math.floor(around / 1000);
    const back = (((base - ss) % 60) + 60) % 60;
    return back > 50 ? base - back + 60 : base - back;
  }
  // The state's own reading of the studio clock (unix_ms) places it; from a
  // program that does not send it, the moment it came by the offset. Kept
  // once known: the studio seconds a state belongs to do not move when the
  // studio clock is stepped after it came.
  function secondsOf(state) {
    if (state.at) return state.at;
    const stamped = Number.isFinite(state.msg.unix_ms);
    const around = stamped ? state.msg.unix_ms : state.received + (offset ?? 0);
    const shownSs = Number(String(state.msg.readouts.beijing).slice(-2));
    const stampSs = Number(String(state.msg.local_time).slice(17, 19));
    const at = {
      shown: secondNear(shownSs, around),  // the read-outs' second
      // the figures' second
      stamp: stamped ? Math.floor(around / 1000) : Number.isFinite(stampSs) ? secondNear(stampSs, around) : null,
    };
    if (stamped || offset !== null) state.at = at;
    return at;
  }

  // The reminder settings the clock decides its cues by; null from a program
  // that does not send them (its cues are then carried on as they were).
  function cueSettingsOf(msg) {
    const c = msg.cue_settings;
    if (!c || typeof c !== 'object') return null;
    const seconds = (v) => (Number.isFinite(v) && v > 0 ? v : 0);
    return {
      warning: seconds(c.warning_seconds),
      danger: seconds(c.danger_seconds),
      blink: seconds(c.blink_seconds),
      overtime: c.overtime === true,
    };
  }

  // The cues the clock decides for a second, from its figures: the start row
  // red, blinking in its last `blink` seconds before the start; once started,
  // the end row green, amber with at most `warning` seconds left, red with at
  // most `danger` (red wins), blinking in its last `blink` seconds, the end
  // second itself included in the colours; after the end, in overtime, red.
  function decideCues(started, toStart, toEnd, s) {
    const inBlink = (left) => s.blink > 0 && left >= 1 && left <= s.blink;
    const cues = {
      startColour: RED, startBlink: false, endColour: GREEN, endBlink: false, overtime: false,
    };
    if (!started) {
      cues.startBlink = inBlink(toStart);
    } else if (toEnd < 0) {
      if (s.overtime) {
        cues.endColour = RED;
        cues.overtime = true;
      }
    } else {
      if (s.danger > 0 && toEnd <= s.danger) cues.endColour = RED;
      else if (s.warning > 0 && toEnd <= s.warning) cues.endColour = AMBER;
      cues.endBlink = inBlink(toEnd);
    }
    return cues;
  }

  // What the rows show at studio second k: the state's own texts and cues for
  // its second, else carried on from its figures as the clock's timers would.
  function rowsAt(k) {
    const msg = last.msg;
    const r = msg.readouts;
    const at = secondsOf(last);
    const cues = msg.cues && msg.cues.start && msg.cues.end ? msg.cues : null;
    const rows = {
      beijing: r.beijing,
      startCaption: r.start_caption,
      start: r.start,
      end: r.end,
      startColour: (cues && validColour(cues.start.colour)) || RED,
      endColour: (cues && validColour(cues.end.colour)) || GREEN,
      startBlink: !!(cues && cues.start.blink),
      endBlink: !!(cues && cues.end.blink),
    };
    if (k === at.shown) return rows;
    const clock = parseHms(r.beijing);
    if (clock !== null) rows.beijing = hms((((clock + k - at.shown) % 86400) + 86400) % 86400);
    if (at.stamp === null || !Number.isFinite(msg.seconds_to_end)) return rows;
    const n = k - at.stamp;
    let toStart;
    if (Number.isFinite(msg.seconds_to_start)) {
      toStart = msg.seconds_to_start - n;
    } else if (Number.isFinite(msg.seconds_since_start)) {
      toStart = -(msg.seconds_since_start + n);
    } else {
      return rows;
    }
    const started = toStart < 0;
    rows.startCaption = started ? UP : DOWN;
    rows.start = hms(Math.abs(toStart));
    const toEnd = msg.seconds_to_end - n;
    const settings = cueSettingsOf(msg);
    let overtime = cues && cues.end.phase === 'overtime' && started;
    if (settings) {
      // The colours turn with the digits, as on the clock window.
      const decided = decideCues(started, toStart, toEnd, settings);
      rows.startColour = decided.startColour;
      rows.startBlink = decided.startBlink;
      rows.endColour = decided.endColour;
      rows.endBlink = decided.endBlink;
      overtime = decided.overtime;
    }
    if (!started || toEnd < 0) {
      rows.end = overtime ? '+' + hms(-toEnd) : '00:00:00';
    } else {
      rows.end = hms(toEnd);
    }
    return rows;
  }

  // --- Showing.
  let shown = null;      // the studio second on screen
  let showing = null;    // its rows
  let dim = false;       // in the dim half of a blinking second
  // The moments the digits turned (the last FLIP_RECORDS), read back by the
  // tests with the offset and round trip (window.__vantrelOffset, __vantrelDelay).
  const flips = [];
  window.__vantrelFlips = flips;
  // The moments a row's colour or blink changed, likewise: `turn` when it
  // changed as the digits turned, with the second they turned to.
  const cueChanges = [];
  window.__vantrelCueChanges = cueChanges;
  const paintedCues = { start: '', end: '' };
  let turning = false;  // painting a new second

  function setText(node, text) {
    if (node && node.textContent !== text) node.textContent = text;
  }
  function setColour(node, colour) {
    if (node && node.style.color !== colour) node.style.color = colour;
  }
  function paint() {
    if (!showing) return;
    const rows = showing;
    const lengths = [rows.beijing, rows.start, rows.end].map((t) => String(t).length).join();
    setText(view.beijing, rows.beijing);
    if (!clockOnly) {
      setText(view.startCaption, rows.startCaption);
      setText(view.start, rows.start);
      setText(view.end, rows.end);
      setColour(view.start, dim && rows.startBlink ? dimmed(rows.startColour) : rows.startColour);
      setColour(view.end, dim && rows.endBlink ? dimmed(rows.endColour) : rows.endColour);
      setColour(view.endCaption, rows.endColour);
      for (const [row, colour, blink, text] of [
        ['start', rows.startColour, rows.startBlink, rows.start],
        ['end', rows.endColour, rows.endBlink, rows.end]]) {
        const cue = colour + (blink ? ' blink' : '');
        if (cue === paintedCues[row]) continue;
        paintedCues[row] = cue;
        cueChanges.push({ row, colour, blink, text, second: shown, turn: turning, client: clientNow() });
        if (cueChanges.length > FLIP_RECORDS) cueChanges.shift();
      }
    }
    if (lengths !== paintedLengths) {
      paintedLengths = lengths;
      setTimeout(fit);  // after the turn itself
    }
  }
  let paintedLengths = '';

  // Puts second k on screen; records the moment when it is a new second.
  // `rows`: second k's rows when worked out beforehand. `back`: k is earlier
  // than the second on screen, and the studio clock says so.
  function show(k, source, rows, back) {
    if (!last) return;
    const previous = shown;
    const newSecond = shown === null || k > shown || (back === true && k !== shown);
    showing = rows || rowsAt(k);
    if (newSecond) {
      shown = k;
      dim = false;
    }
    turning = newSecond;
    paint();
    turning = false;
    if (newSecond && offset !== null) {
      // The moment the digits turned, on the studio clock and on this device's.
    const client = clientNow();
    flips.push({ second: k, at: client + offset, client, offset, source });
      if (flips.length > FLIP_RECORDS) flips.shift();
      // A regular turn, to the second after the one on screen: how late it
      // came, for the report (the first second shown, a jump or a step back
      // say nothing of the timing).
      if (previous !== null && k === previous + 1) {
        lateness.push(client + offset - k * 1000);
        if (lateness.length > LATE_WINDOW) lateness.shift();
      }
    }
  }

  // --- The report: what the view measured, for the operator's /displays.
  const lateness = [];
  function median(values) {
    const sorted = values.slice().sort((a, b) => a - b);
    const mid = Math.floor(sorted.length / 2);
    return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
  }
  const round2 = (v) => Math.round(v * 100) / 100;
  function report() {
    return {
      type: 'report',
      page: clockOnly ? '/clock' : '/',
      offset_ms: offset === null ? null : round2(-offset),
      round_trip_ms: delay === null ? null : round2(delay),
      flip_late_median_ms: lateness.length ? round2(median(lateness)) : null,
      flip_late_max_ms: lateness.length ? round2(Math.max(...lateness)) : null,
      flips: lateness.length,
    };
  }
  function sendReport() {
    if (socket && socket.readyState === WebSocket.OPEN) socket.send(JSON.stringify(report()));
  }
  window.__vantrelReport = report;

  // What the page worked out for a second against the push for it, kept for
  // the tests: how many were checked and the ones that differed.
  const mismatches = [];
  window.__vantrelMismatches = mismatches;
  window.__vantrelChecked = 0;
  // The cues are checked when the page works them out (the state carries
  // their settings).
  function check(rows, readouts, k, cues) {
    window.__vantrelChecked += 1;
    const keys = [['beijing', 'beijing'], ['startCaption', 'start_caption'], ['start', 'start'], ['end', 'end']];
    const same = keys.every(([a, b]) => rows[a] === readouts[b]) && (!cues || (
      rows.startColour === String(cues.start.colour).toLowerCase() && rows.startBlink === !!cues.start.blink &&
      rows.endColour === String(cues.end.colour).toLowerCase() && rows.endBlink === !!cues.end.blink));
    if (same) return;
    mismatches.push({ second: k, shown: rows, pushed: readouts, cues });
    if (mismatches.length > 100) mismatches.shift();
  }

  // --- The rundown's line under the rows: the programme on air, else the next
  // one with its start ("下一节目 20:00 晚间新闻", its date too when it is not
  // today on the studio PC); nothing without a rundown.
  const PROGRAMME_HEIGHT_EM = 0.84;  // its height and margin, in the rows' em (view.css)
  const NEXT = '下一节目';
  function programmeLine(msg) {
    const text = (v) => (typeof v === 'string' ? v : '');
    const on = msg.programme;
    if (on && typeof on === 'object') {
      const name = text(on.name);
      return name ? { text: name, next: false } : null;
    }
    const next = msg.next;
    if (!next || typeof next !== 'object') return null;
    const m = /^(\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)/.exec(text(next.start));
    if (!m) return null;
    let when = m[4] + ':' + m[5] + (m[6] !== '00' ? ':' + m[6] : '');
    const today = text(msg.local_time).slice(0, 10);
    if (today && today !== next.start.slice(0, 10)) {
      when = Number(m[2]) + '月' + Number(m[3]) + '日 ' + when;
    }
    const name = text(next.name);
    return { text: NEXT + ' ' + when + (name ? ' ' + name : ''), next: true };
  }
  let programmeShown = false;
  function showProgramme(msg) {
    const node = view.programme;
    if (!node) return;
    const line = programmeLine(msg);
    setText(node, line ? line.text : '');
    if (node.classList) node.classList.toggle('next', !!(line && line.next));
    node.hidden = !line;
    if (!!line !== programmeShown) {
      programmeShown = !!line;
      setTimeout(fit);
    }
  }

  function onState(msg, received) {
    if (!msg.readouts || typeof msg.readouts.beijing !== 'string') return;
    noteClockSteps(msg);
    last = { msg, received };
    window.__vantrelState = msg;
    showLamp(msg.lamp);
    showProgramme(msg);
    if (offset === null) {
      // No probe answered yet: the texts as they come.
      showing = rowsAt(secondsOf(last).shown);
      paint();
      return;
    }
    const k = secondsOf(last).shown;
    if (shown !== null && k === shown && showing) {
      const cues = cueSettingsOf(msg) && msg.cues && msg.cues.start && msg.cues.end ? msg.cues : null;
      check(showing, msg.readouts, k, cues);
    }
    // A push for the second on screen or a later one shows as it is. An older
    // one shows at once when the studio clock is before the second on screen
    // (it was set back); otherwise it came late and is carried on to that second.
    if (shown === null || k >= shown) {
      show(k, 'state');
    } else if (studioNow() < shown * 1000 - BACK_MS) {
      show(k, 'state', null, true);
    } else {
      show(shown, 'state');
    }
  }

  function showLamp(lamp) {
    if (!view.lamp) return;
    if (!lamp || typeof lamp !== 'object') {
      view.lamp.hidden = true;
      return;
    }
    view.lamp.hidden = false;
    view.lamp.style.background = LAMP_COLOURS[lamp.colour] || LAMP_COLOURS.grey;
    view.lamp.title = Number.isFinite(lamp.offset_ms) ? '偏差 ' + lamp.offset_ms + ' 毫秒' : '';
  }

  // --- The flip timer: at every half second of the studio clock, the digits
  // at the whole one, the blink's dim half at the other.
  let tickTimer = null;
  function scheduleTick() {
    clearTimeout(tickTimer);
    if (offset === null) return;
    const now = studioNow();
    const due = (Math.floor(now / 500) + 1) * 500;
    const early = due % 1000 === 0 ? EARLY_MS : 0;
    tickTimer = setTimeout(onTick, Math.max(0, due - now - early), due, due - early);
  }
  function onTick(due, wake) {
    // Woken early for a whole second: its rows worked out now, then wait for
    // it, never for long.
    const woke = studioNow();
    const rows = due % 1000 === 0 && last ? rowsAt(due / 1000) : null;
    const limit = clientNow() + EARLY_MS + 10;
    while (studioNow() < due && clientNow() < limit) { /* the last milliseconds */ }
    if (studioNow() >= due) {
      if (due % 1000 === 0) {
        show(due / 1000, 'timer', rows);
        if (flips.length && flips[flips.length - 1].second === due / 1000) {
          flips[flips.length - 1].timerLate = woke - wake;
        }
      } else if (shown !== null && Math.floor(due / 1000) === shown) {
        dim = true;
        paint();
      }
    }
    scheduleTick();
  }

  // --- The window filled: the rows' natural size at 100 px, scaled.
  function fit() {
    const stacked = !clockOnly && window.innerWidth < window.innerHeight;
    document.body.classList.toggle('stacked', stacked);
    view.face.style.fontSize = '100px';
    const w = view.rows.scrollWidth;
    const h = view.rows.scrollHeight +
              (programmeShown ? PROGRAMME_HEIGHT_EM * (stacked ? 0.3 / 0.42 : 1) * 100 : 0);
    if (!w || !h) return;
    const size = 100 * Math.min((window.innerWidth * 0.92) / w, (window.innerHeight * 0.8) / h);
    view.face.style.fontSize = size.toFixed(2) + 'px';
    if (view.lamp) {
      const d = Math.max(6, size / 3);
      Object.assign(view.lamp.style, {
        width: d + 'px', height: d + 'px', right: d / 2 + 'px', bottom: d / 2 + 'px',
      });
    }
  }
  window.addEventListener('resize', fit);
  if (document.fonts) {
    document.fonts.ready.then(fit);
    document.fonts.addEventListener('loadingdone', fit);
  }
  fit();

  // --- The feed, contact and reconnection.
  let socket = null;
  let probeTimer = null;
  let lastContact = performance.now();
  let openedAt = 0;  // when the connection now open opened
  let attempts = 0;
  let contact = false;
  window.__vantrelConnected = false;

  function setContact(ok) {
    window.__vantrelConnected = ok && contact;
    const lost = !ok;
    if (lost) {
      view.status.textContent = contact || attempts > 0 ? '与演播室电脑失去联系，正在重新连接…'
                                                       : '正在连接演播室电脑…';
    }
    view.status.hidden = !lost;
    document.body.classList.toggle('lost', lost);
  }

  function sendProbe() {
    if (socket && socket.readyState === WebSocket.OPEN) {
      socket.send(JSON.stringify({ type: 'probe', client_send: clientNow() }));
    }
  }

  // Ten probes 100 ms apart, then one a second: on each connection and after
  // each step of the studio clock.
  function startProbes() {
    let sent = 0;
    clearInterval(probeTimer);
    const probeNext = () => {
      sendProbe();
      sent += 1;
      if (sent === FIRST_PROBES) {
        clearInterval(probeTimer);
        probeTimer = setInterval(sendProbe, 1000);
      }
    };
    probeTimer = setInterval(probeNext, 100);
    probeNext();
  }

  function connect() {
    const scheme = location.protocol === 'https:' ? 'wss://' : 'ws://';
    const ws = new WebSocket(scheme + location.host + '/ws' + keyQuery);
    socket = ws;
    ws.onopen = () => {
      openedAt = performance.now();
      attempts = 0;
      // The studio PC may have been restarted or stepped meanwhile: its clock
      // is measured and its count taken afresh.
      dropClock();
      clockSteps = null;
      startProbes();
    };
    ws.onmessage = (event) => {
      const received = clientNow();
      let msg;
      try {
        msg = JSON.parse(event.data);
      } catch (e) {
        return;
      }
      lastContact = performance.now();
      contact = true;
      setContact(true);
      if (msg.type === 'probe') {
        noteClockSteps(msg);
        addSample(msg, received);
      } else if (msg.type === 'state') {
        onState(msg, received);
      }
    };
    ws.onclose = () => retry(ws);
  }

  // Drops a connection (closed, or silent too long) and connects again after
  // 0.25 s, doubling to at most 5 s, spread a little.
  function retry(ws) {
    if (socket !== ws) return;
    socket = null;
    ws.onclose = null;
    ws.onmessage = null;
    clearInterval(probeTimer);
    if (ws.readyState === WebSocket.OPEN || ws.readyState === WebSocket.CONNECTING) ws.close();
    const wait = Math.min(5000, 250 * 2 ** attempts) * (0.8 + 0.4 * Math.random());
    attempts += 1;
    setTimeout(connect, wait);
  }

  // Contact is lost after 3 s without a message; a connection that stays
  // silent that long is dropped and made afresh.
  setInterval(() => {
    if (performance.now() - lastContact <= LOST_AFTER_MS) return;
    setContact(false);
    const silent = performance.now() - Math.max(lastContact, openedAt) > LOST_AFTER_MS;
    if (socket && socket.readyState === WebSocket.OPEN && silent) retry(socket);
  }, 200);

  setInterval(sendReport, REPORT_MS);

  setContact(false);
  connect();
})();
