#!/usr/bin/env bash
# A hotkey held down acts once, however long the keyboard repeats it: holding
# Alt+R moves the start one day, holding Alt+C hides the clock and leaves it
# hidden. A new press after the release acts again.
. "$(dirname "$0")/lib.sh"

# The display repeats held keys (X's auto-repeat, as `xset r on` sets it);
# prints the state read back.
auto_repeat_on() {
  /usr/bin/python3 - <<'PY'
import ctypes, ctypes.util, sys
x = ctypes.CDLL(ctypes.util.find_library("X11"))
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
dpy = x.XOpenDisplay(None)
if not dpy:
    sys.exit("no display")
class Control(ctypes.Structure):
    _fields_ = [(n, ctypes.c_int) for n in ("key_click_percent", "bell_percent", "bell_pitch",
                "bell_duration", "led", "led_mode", "key", "auto_repeat_mode")]
class State(ctypes.Structure):
    _fields_ = [("key_click_percent", ctypes.c_int), ("bell_percent", ctypes.c_int),
                ("bell_pitch", ctypes.c_uint), ("bell_duration", ctypes.c_uint),
                ("led_mask", ctypes.c_ulong), ("global_auto_repeat", ctypes.c_int),
                ("auto_repeats", ctypes.c_char * 32)]
KBAutoRepeatMode, AutoRepeatModeOn = 1 << 7, 1
x.XChangeKeyboardControl.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(Control)]
x.XGetKeyboardControl.argtypes = [ctypes.c_void_p, ctypes.POINTER(State)]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
control = Control(auto_repeat_mode=AutoRepeatModeOn)
x.XChangeKeyboardControl(dpy, KBAutoRepeatMode, ctypes.byref(control))
x.XSync(dpy, 0)
state = State()
x.XGetKeyboardControl(dpy, ctypes.byref(state))
print("on" if state.global_auto_repeat == AutoRepeatModeOn else "off")
x.XCloseDisplay(dpy)
PY
}


# Holds Alt+KEY for two seconds, long past the keyboard's repeat delay.
hold() {
  xdotool keydown "alt+$1"
  sleep 2
  xdotool keyup "alt+$1"
}

[ "$(auto_repeat_on)" = on ] || fail "the display does not repeat held keys"

make_app_dir "$(studio_config 2030/5/1/8/30/0 60 假 0)"
start_app
wait_shown 参数设置 || fail "no settings window"
focus_clock

# --- Alt+R held: one day, in config.ini and in the settings window.
hold r
wait_for '[ "$(config_value 开播时间)" != 2030/5/1/8/30/0 ]' || fail "holding Alt+R did not move the start"
[[ "$(control_text 参数设置 ComposedStart)" == 2030/5/2/* ]] ||
  fail "the settings window after holding Alt+R: $(control_text 参数设置 ComposedStart)"
# A new press: exactly one more day. Its message follows any left from the
# hold, so a repeat that acted would show here.
xdotool key alt+r
wait_for '[ "$(config_value 开播时间)" != 2030/5/2/8/30/0 ]' || fail "Alt+R after the hold did not act: $(config_value 开播时间)"
[ "$(config_value 开播时间)" = 2030/5/3/8/30/0 ] || fail "hold and press moved the start to $(config_value 开播时间)"
[[ "$(control_text 参数设置 ComposedStart)" == 2030/5/3/* ]] ||
  fail "the settings window after the second Alt+R: $(control_text 参数设置 ComposedStart)"
pass "Alt+R held for 2 s moves the start one day, a new press one more: $(config_value 开播时间)"

# --- Alt+C held: the clock hides and stays hidden for the rest of the hold.
[ "$(window_visible Vantrel)" = 1 ] || fail "the clock window is not shown"
xdotool keydown alt+c
wait_for '[ "$(window_visible Vantrel)" = 0 ]' || fail "holding Alt+C did not hide the clock"
hidden_at=$(date +%s%N)
while (( $(date +%s%N) - hidden_at < 2000000000 )); do
  [ "$(window_visible Vantrel)" = 0 ] || { xdotool keyup alt+c; fail "the clock came back while Alt+C was held"; }
done
xdotool keyup alt+c
# Alt+R's message follows every Alt+C message of the hold: once it has acted,
# they all have. The pointer goes to the settings window, the program's one
# window left on the screen.
activate_window 参数设置
xdotool key alt+r
wait_for '[ "$(config_value 开播时间)" = 2030/5/4/8/30/0 ]' || fail "Alt+R after holding Alt+C: $(config_value 开播时间)"
[ "$(window_visible Vantrel)" = 0 ] || fail "the clock came back after Alt+C was released"
pass "Alt+C held hides the clock once"

xdotool key alt+c
wait_for '[ "$(window_visible Vantrel)" = 1 ]' || fail "Alt+C after the hold did not show the clock"
pass "a new Alt+C shows it again"

probe close Vantrel
probe answer 退出程序 ok || fail "no exit confirmation"
wait_app
[ "$exit_code" = 0 ] || fail "exit code $exit_code"
[ "$(config_value 开播时间)" = 2030/5/4/8/30/0 ] || fail "config.ini at exit: $(config_value 开播时间)"
pass "exit code 0, config.ini holds 2030/5/4/8/30/0"
