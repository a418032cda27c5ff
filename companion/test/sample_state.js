'use strict'
// A state as the control port sends it (the shape of remote/state_json.cpp),
// with the fields a case sets replaced; a field set to `undefined` is left out.

function sampleState(overrides = {}) {
	const state = {
		type: 'state',
		readouts: { beijing: '19:58:57', start_caption: '距离开始', start: '01:02:03', end: '02:32:03' },
		local_time: '2026-12-14T19:58:57.012',
		unix_ms: 1797249537012,
		start: '2026-12-14T21:01:00',
		start_setting: '2026/12/14/21/1/0',
		programme_minutes: 90,
		phase: 'before',
		seconds_to_start: 3723,
		seconds_since_start: null,
		seconds_to_end: 9123,
		auto_reset: { on: true, wait: 30 },
		clock_shown: true,
		ntp: { offset_ms: -3.25, round_trip_ms: 12.5, age_s: 40.1 },
		cues: {
			start: { phase: 'normal', colour: '#00ff00', blink: false },
			end: { phase: 'normal', colour: '#ffffff', blink: false },
		},
		cue_settings: { warning_seconds: 300, danger_seconds: 60, blink_seconds: 10, overtime: true },
		lamp: { colour: 'green', offset_ms: -3.25 },
		clock_steps: 0,
	}
	for (const [key, value] of Object.entries(overrides)) {
		if (value === undefined) delete state[key]
		else state[key] = value
	}
	return state
}

module.exports = { sampleState }
