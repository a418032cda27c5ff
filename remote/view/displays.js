// The operator's list of the browser views connected to the studio PC
// (/displays): GET /api/displays once a second, one row per view that has
// reported. A view whose clock offset, or the median of how late its last
// flips came, is beyond the threshold shows in red; the threshold is 50 ms,
// or ?threshold=N (1 to 10000 ms) on the page's address. The page reads over
// HTTP, not the feed, so it is never in its own list. A view key given as
// ?key= goes on to its requests.
'use strict';

(() => {
  const DEFAULT_THRESHOLD_MS = 50;
  const POLL_MS = 1000;
  // A view that has not reported for this long (it sends every 2 s) is shown
  // as silent, in grey, whatever its last figures.
  const STALE_MS = 6000;

  const params = new URLSearchParams(location.search);
  const key = params.get('key');
  const threshold = (() => {
    const text = params.get('threshold');
    if (text === null || !/^\d{1,5}(\.\d+)?$/.test(text.trim())) return DEFAULT_THRESHOLD_MS;
    const value = Number(text);
    return value >= 1 && value <= 10000 ? value : DEFAULT_THRESHOLD_MS;
  })();
  const listUrl = '/api/displays' + (key !== null ? '?key=' + encodeURIComponent(key) : '');

  const el = (id) => document.getElementById(id);
  const PAGES = { '/': '倒计时', '/clock': '北京时间' };

  const figure = (v) => (Number.isFinite(v) ? (Math.round(v * 10) / 10).toFixed(1) : '—');
  function signed(v) {
    if (!Number.isFinite(v)) return '—';
    return (v > 0 ? '+' : '') + figure(v);
  }
  function duration(ms) {
    if (!Number.isFinite(ms)) return '—';
    const s = Math.max(0, Math.floor(ms / 1000));
    if (s < 60) return s + '秒';
    if (s < 3600) return Math.floor(s / 60) + '分' + String(s % 60).padStart(2, '0') + '秒';
    return Math.floor(s / 3600) + '时' + String(Math.floor(s / 60) % 60).padStart(2, '0') + '分';
  }

  // Which of a display's figures are beyond the threshold: its offset, the
  // median of its flips' lateness (the worst of them is marked when beyond,
  // but one late flip on a busy device does not turn the row red).
  function beyond(d) {
    const over = (v) => Number.isFinite(v) && Math.abs(v) > threshold;
    return {
      offset: over(d.offset_ms),
      median: over(d.flip_late_median_ms),
      max: over(d.flip_late_max_ms),
    };
  }

  function cell(row, text, classes) {
    const td = document.createElement('td');
    td.textContent = text;
    if (classes) td.className = classes;
    row.appendChild(td);
    return td;
  }

  function render(list) {
    const rows = el('rows');
    const displays = Array.isArray(list.displays) ? list.displays : [];
    const fresh = [];
    let red = 0;
    for (const d of displays) {
      const tr = document.createElement('tr');
      const marks = beyond(d);
      const stale = Number.isFinite(d.report_age_ms) && d.report_age_ms > STALE_MS;
      const over = !stale && (marks.offset || marks.median);
      tr.className = 'display' + (over ? ' over' : '') + (stale ? ' stale' : '');
      tr.dataset.address = String(d.address) + ':' + String(d.port);
      tr.dataset.over = over ? '1' : '0';
      cell(tr, String(d.address) + ':' + String(d.port));
      cell(tr, PAGES[d.page] ? PAGES[d.page] + ' ' + d.page : String(d.page));
      cell(tr, signed(d.offset_ms), 'figure offset' + (marks.offset && !stale ? ' high' : ''));
      cell(tr, figure(d.round_trip_ms), 'figure');
      cell(tr, figure(d.flip_late_median_ms), 'figure' + (marks.median && !stale ? ' high' : ''));
      cell(tr, figure(d.flip_late_max_ms), 'figure' + (marks.max && !stale ? ' high' : ''));
      cell(tr, duration(d.connected_ms), 'figure');
      const age = d.report_age_ms < 1000 ? '刚刚' : duration(d.report_age_ms) + '前';
      cell(tr, stale ? age + '（无新报告）' : age, 'figure');
      if (over) red += 1;
      fresh.push(tr);
    }
    rows.replaceChildren(...fresh);
    const silent = Number.isFinite(list.feeds) ? Math.max(0, list.feeds - displays.length) : 0;
    el('summary').textContent = displays.length + ' 个显示端' + (red ? '，' + red + ' 个超出阈值' : '') +
      (silent ? '；另有 ' + silent + ' 个连接未报告（控制面板或旧版页面）' : '');
    el('note').textContent = '阈值 ' + threshold + ' 毫秒（时钟偏差或翻转迟到中位数超出时显示为红色；' +
      '可在地址后加 ?threshold=毫秒数 更改）。时钟偏差为正：该设备时钟快于演播室电脑。';
    window.__vantrelDisplays = displays;
    window.__vantrelThreshold = threshold;
  }

  function showStatus(text) {
    const status = el('status');
    status.textContent = text || '';
    status.hidden = !text;
  }

  let polling = false;
  async function poll() {
    if (polling) return;
    polling = true;
    try {
      const response = await fetch(listUrl, { cache: 'no-store' });
      if (response.status === 401 || response.status === 403) {
        showStatus('需要查看口令：请在地址后加 ?key=查看口令');
      } else if (!response.ok) {
        showStatus('演播室电脑答复 ' + response.status);
      } else {
        render(await response.json());
        showStatus('');
      }
    } catch (e) {
      showStatus('与演播室电脑失去联系，正在重试…');
    } finally {
      polling = false;
    }
  }

  poll();
  setInterval(poll, POLL_MS);
})();
