# Shared steps of the end-to-end tests: a fresh program folder, Vantrel.exe
# under Wine on the test desktop, the probe, screenshots and pixel counts.
set -Eeuo pipefail
# A step that fails outside a test of its own ends the test; say which, so a
# failure never passes in silence.
on_error() {
  local status=$? i trace=""
  for ((i = 1; i < ${#FUNCNAME[@]}; i++)); do
    trace+=" <- ${FUNCNAME[$i]}:${BASH_LINENO[$((i - 1))]}"
  done
  echo "FAIL: exit $status from '$BASH_COMMAND'$trace" >&2
}
trap on_error ERR
build=${VANTREL_BUILD:?}
source=${VANTREL_SOURCE:?}
# shellcheck disable=SC1091
. "$build/test-env${VANTREL_DESKTOP:+-$VANTREL_DESKTOP}"
# A Wine server left idle by the previous test exits a few seconds after its
# last program; a program started just then loses its connection. Let it go
# first (never waiting long, should a stray program still hold it).
timeout 10 wineserver -w 2>/dev/null || true
test_name=$(basename "$0" .sh)
work=$build/e2e/$test_name
app_pid=""

fail() { echo "FAIL: $*" >&2; exit 1; }
pass() { echo "ok: $*"; }

# A clean folder holding Vantrel.exe and digifaw.ttf; $1 (optional) becomes config.ini.
make_app_dir() {
  rm -rf "$work"
  mkdir -p "$work"
  cp "$build/Vantrel.exe" "$build/digifaw.ttf" "$work/"
  if [ $# -gt 0 ] && [ -n "$1" ]; then
    iconv -f UTF-8 -t GBK <<<"$1" | sed 's/$/\r/' >"$work/config.ini"
  fi
}

# config.ini text for the first monitor with the usual layout: $1 the start
# (slash form), $2 the programme minutes, $3 the auto-reset text, $4 the wait.
studio_config() {
  printf '[配置项]\n开播时间=%s\n节目时长=%s\n[显示区域]\n显示器=1\n左边=0\n顶边=0\n' "$1" "$2"
  printf '文字边距微调=10\n数字边距微调=30\n字体大小=300\n[自动化]\n自动重置=%s\n等待时间=%s\n' "$3" "$4"
}

# Prints a port on 127.0.0.1 that no TCP or UDP socket uses (other tests may run beside this
# one) and that is none of the ports given. The ports lie below the system's range of ephemeral
# ports (from 32768), which the connections of tests in other lanes take their local ports
# from, and each lane has a block of its own, so that two lanes never pick the same port.
free_port() {
  local candidate low=20000 span=12000 lane used
  if [[ "${VANTREL_DESKTOP:-}" =~ ^e2e([0-9]+)$ ]]; then
    lane=${BASH_REMATCH[1]}
    span=3000
    low=$((20000 + (lane - 1) % 4 * span))
  fi
  used=$(ss -tuanH | awk '{ n = split($5, a, ":"); print a[n] }' | sort -u)
  for _ in $(seq 50); do
    candidate=$((low + RANDOM % span))
    grep -qx "$candidate" <<<"$used" && continue
    case " $* " in *" $candidate "*) continue ;; esac
    echo "$candidate"
    return 0
  done
  return 1
}

# Starts the program in the background; $app_pid is the wine process.
start_app() {
  (cd "$work" && exec wine Vantrel.exe) &
  app_pid=$!
  wine "$build/probe.exe" wait Vantrel 20 || fail "the clock window did not appear"
}

# Waits (at most $1 seconds, default 15) for the program to end and sets
# $exit_code. Not to be called in a subshell: only this shell can wait for it.
exit_code=""
wait_app() {
  local limit=${1:-15} waited=0
  while kill -0 "$app_pid" 2>/dev/null && [ "$waited" -lt $((limit * 10)) ]; do
    sleep 0.1; waited=$((waited + 1))
  done
  kill -0 "$app_pid" 2>/dev/null && fail "the program did not end within $limit s"
  exit_code=0
  wait "$app_pid" || exit_code=$?
  app_pid=""
}

stop_app() {
  if [ -n "$app_pid" ]; then
    kill "$app_pid" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
    app_pid=""
  fi
}
trap stop_app EXIT

probe() { wine "$build/probe.exe" "$@"; }

# Prints the probe's line for a control: control|name|class|text|x,y,w,h|visible
control_line() { probe dump "$1" | grep -F "control|$2|" | head -1; }
control_text() { control_line "$1" "$2" | cut -d'|' -f4; }
control_rect() { control_line "$1" "$2" | cut -d'|' -f5; }
window_rect() { probe dump "$1" | head -1 | cut -d'|' -f4; }

screenshot() { xwd -root -silent | convert xwd:- "$1"; }

# Number of pixels in the region WxH+X+Y of image $1 whose colour is near $3
# (an "r,g,b" triple, within a fuzz of 20 %). The target colour must not be white.
count_colour() {
  local image=$1 region=$2 rgb=$3
  convert "$image" -crop "$region" +repage -alpha off -fuzz 20% \
    -fill white -opaque "rgb($rgb)" -fill black +opaque white \
    -format '%[fx:mean] %w %h' info: | awk '{ printf "%d\n", $1 * $2 * $3 + 0.5 }'
}

# A field of the probe's line for a control: 7 and on are extras such as
# checked=1, pos=30, selected=-1.
control_extra() { control_line "$1" "$2" | tr '|' '\n' | grep "^$3=" | cut -d= -f2; }

# config.ini as UTF-8, without carriage returns.
config_text() { iconv -f GBK -t UTF-8 "$work/config.ini" | tr -d '\r'; }
config_value() { config_text | awk -F= -v k="$1" '$1 == k { print substr($0, length(k) + 2); exit }'; }

# Clicks a point of the screen (desktop coordinates).
click_at() { xdotool mousemove "$1" "$2" click 1; sleep 0.3; }

# A point of the clock window that the settings window does not cover, with
# the pointer left there: hotkeys reach the program while it is over one of
# its windows.
focus_clock() {
  local cx cy cw ch sx sy sw sh
  IFS=, read -r cx cy cw ch <<<"$(window_rect Vantrel)"
  IFS=, read -r sx sy sw sh <<<"$(window_rect 参数设置)"
  local x=$((cx + cw - 10)) y=$((cy + ch - 10))
  (( x >= sx + sw || y >= sy + sh )) || fail "the settings window ($sx,$sy,$sw,$sh) covers the clock ($cx,$cy,$cw,$ch)"
  click_at "$x" "$y"
}
# Clicks the middle of a control of the window titled $1.
client_origin() { probe dump "$1" | head -1 | tr '|' '\n' | grep '^client=' | cut -d= -f2; }
click_control() {
  local ctl wx wy cx cy cw ch
  ctl=$(control_rect "$1" "$2")
  IFS=, read -r wx wy <<<"$(client_origin "$1")"; IFS=, read -r cx cy cw ch <<<"$ctl"
  click_at $((wx + cx + cw / 2)) $((wy + cy + ch / 2))
}
# Replaces the text of an edit box by typing, as an operator would.
type_into() {
  click_control "$1" "$2"
  xdotool key End; for _ in 1 2 3 4 5 6; do xdotool key BackSpace; done
  [ -n "$3" ] && xdotool type --delay 30 "$3"
  sleep 0.3
}
# Shows page $1 (0 for the first) of the settings window's tab control, by keyboard.
select_page() {
  local wx wy
  IFS=, read -r wx wy _ _ <<<"$(window_rect 参数设置)"
  click_at $((wx + 20)) $((wy + 10))
  for _ in 1 2 3 4 5 6 7; do xdotool key Left; done
  for ((i = 0; i < $1; i++)); do xdotool key Right; done
  sleep 0.4
}
# "保存" on the settings window, which then hides.
save_settings() {
  probe click 参数设置 SaveButton
  wait_for '[ "$(window_visible 参数设置)" = 0 ]' || fail "the settings window did not hide at 保存"
}
# Alt+S on the clock: the settings window comes back.
show_settings() {
  focus_clock
  xdotool key alt+s
  wait_shown 参数设置 || fail "Alt+S did not show the settings window"
}
# Waits (at most 30 s: Wine starts slowly on a loaded machine) until the
# command $1 succeeds; returns as soon as it does.
wait_for() {
  local deadline=$((SECONDS + 30))
  until eval "$1"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}
# Waits (at most $2 seconds) for a window titled $1 on the X side, without Wine.
# A program started in a namespace of its own must start its own Wine server
# there: a probe asked first would start one outside, and the program's
# sockets would live in that one.
wait_x_window() {
  local _
  for _ in $(seq $(($2 * 5))); do
    xdotool search --name "^$1\$" >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  return 1
}
# The visible flag (1 or 0) of the top-level window titled $1.
window_visible() { probe dump "$1" | head -1 | cut -d'|' -f5; }
# Waits (at most $2 seconds, default 10) until a window titled $1 exists and
# is shown.
wait_shown() {
  probe wait "$1" "${2:-30}" >/dev/null && wait_for "[ \"\$(window_visible '$1')\" = 1 ]"
}
# Activates the window titled $1 by a click just inside its top-left corner.
activate_window() {
  local wx wy
  IFS=, read -r wx wy _ _ <<<"$(window_rect "$1")"
  click_at $((wx + 5)) $((wy + 5))
}
# Waits until the text of control $2 of the window titled $1 is no longer $3.
wait_text_changes() { wait_for "[ \"\$(control_text '$1' '$2')\" != '$3' ]"; }
