#!/usr/bin/env bash
# The browser view of the control port: its files over HTTP (types, caching,
# 404), then headless Chromium on it: the three rows in their colours with the
# clock window's texts, the face from the exe, nothing loaded from elsewhere,
# a phone and a 4K window filled, /clock, and the notice of lost contact and
# the reconnection when the program is killed and started again.
. "$(dirname "$0")/lib.sh"

port=$(free_port) || fail "no free port"
base="http://127.0.0.1:$port"
shots=$source/build/screenshots

# On air: started half an hour ago, two hours long; the end row amber (its
# warning a day ahead) and blinking, the sync lamp on.
started=$(date -d '-30 min' +%Y/%-m/%-d/%-H/%-M/%-S)
make_app_dir "$(studio_config "$started" 120 假 0)
[远程控制]
启用=真
端口=$port
口令=s3cret
[提醒]
结束预警秒数=86400
闪烁秒数=86400
同步指示=真"
start_app
wait_shown 参数设置 || fail "no settings window"
wait_for "curl -sf -o /dev/null '$base/api/state'" || fail "the port does not answer"

# --- The files: path, type, caching; anything else 404; read-only.
headers=$build/e2e/browser_view_headers.txt
check_file() {  # path, status, content type, cache-control
  local status
  status=$(curl -s -D "$headers" -o /dev/null -w '%{http_code}' --max-time 10 "$base$1")
  [ "$status" = "$2" ] || fail "$1 answered $status, not $2"
  grep -qi "^content-type: $3"$'\r'"\$" "$headers" || fail "$1: $(grep -i '^content-type' "$headers")"
  [ -z "$4" ] || grep -qi "^cache-control: $4"$'\r'"\$" "$headers" || fail "$1: $(grep -i '^cache-control' "$headers")"
  grep -qi '^access-control' "$headers" && fail "$1: cross-origin headers"
  return 0
}
while read path status type cache; do  # the table's "\ " is a space within a field
  [ "$cache" = - ] && cache=""
  check_file "$path" "$status" "$type" "$cache"
done <<'TABLE'
/ 200 text/html;\ charset=utf-8 no-cache
/clock 200 text/html;\ charset=utf-8 no-cache
/view.js 200 text/javascript;\ charset=utf-8 no-cache
/view.css 200 text/css;\ charset=utf-8 no-cache
/face.ttf 200 font/ttf max-age=86400
/?x=1 200 text/html;\ charset=utf-8 no-cache
/index.html 404 application/json;\ charset=utf-8 -
/clock/ 404 application/json;\ charset=utf-8 -
/face.ttf/ 404 application/json;\ charset=utf-8 -
/digifaw.ttf 404 application/json;\ charset=utf-8 -
TABLE
curl -s -D "$headers" -o /dev/null "$base/" && grep -qi "^content-security-policy: default-src 'none'" "$headers" ||
  fail "the page has no content policy"
cmp -s <(curl -s "$base/face.ttf") "$build/digifaw.ttf" || fail "/face.ttf is not digifaw.ttf"
curl -s "$base/" | grep -q '北京时间：' || fail "the page has no caption"
[ "$(curl -s -I -o /dev/null -w '%{http_code} %{size_download}' "$base/")" = "200 0" ] || fail "HEAD /"
[ "$(curl -s -o /dev/null -w '%{http_code}' -X POST "$base/")" = 405 ] || fail "POST / was taken"
[ "$(curl -s -o /dev/null -w '%{http_code}' -H 'Host: evil.example' "$base/")" = 403 ] ||
  fail "the view answered a foreign Host"
pass "the files with their types and caching; other paths 404, POST 405, a foreign Host 403"

# --- In Chromium.
node "$source/tests/e2e/browser_view.js" view "$port" "$work" "$shots" || fail "in the browser"

# The rows' colours in the 1920x1080 screenshot (boxes from the page).
box() {  # id -> WxH+X+Y
  /usr/bin/python3 -c "import json,sys; b=json.load(open(sys.argv[1]))[sys.argv[2]]; print('%dx%d+%d+%d' % (b['w'], b['h'], b['x'], b['y']))" \
    "$work/view-boxes.json" "$1"
}
shot=$shots/view-1920x1080.png
while read -r id colour dimmed other; do
  region=$(box "$id")
  # The blinking end digits may be in their dim half.
  lit=$(( $(count_colour "$shot" "$region" "$colour") + $(count_colour "$shot" "$region" "$dimmed") ))
  wrong=$(count_colour "$shot" "$region" "$other")
  (( lit > 500 && wrong < lit / 50 )) || fail "#$id ($region): $lit pixels of $colour, $wrong of $other"
done <<'TABLE'
beijing-caption 0,255,0 0,255,0 255,0,0
beijing 0,255,0 0,255,0 255,0,0
start-caption 255,0,0 255,0,0 0,255,0
start 255,0,0 255,0,0 0,255,0
end-caption 255,176,0 255,176,0 0,255,0
end 255,176,0 85,58,0 0,255,0
TABLE
# The lamp: a lit disc (grey, red, amber or green) in the bottom-right corner.
lamp_box=$(box lamp)
lamp_lit=$(convert "$shot" -crop "$lamp_box" +repage -alpha off -threshold 10% -format '%[fx:mean]' info:)
awk -v m="$lamp_lit" 'BEGIN { exit !(m > 0.6) }' || fail "the lamp ($lamp_box) is dark: $lamp_lit"
IFS=x+ read -r lw lh lx ly <<<"$lamp_box"
(( lx + lw > 1800 && ly + lh > 1000 )) || fail "the lamp is not in the bottom-right corner: $lamp_box"
# Black around the rows.
black=$(count_colour "$shot" 1920x100+0+0 0,0,0)
(( black > 1920 * 100 * 95 / 100 )) || fail "the background is not black ($black)"
pass "the screenshot shows the rows green, red, amber on black and the lamp lit"
