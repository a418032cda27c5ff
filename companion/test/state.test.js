'use strict'
// The state as the control port sends it, read into variables.

const { test } = require('node:test')
const assert = require('node:assert/strict')
const { readState, variablesFromState, changedVariables, clockParts, VARIABLE_DEFINITIONS } = require('../src/state')
const { sampleState } = require('./sample_state')

const variablesOf = (raw) => variablesFromState(readState(raw))

// Each case: a state (the sample with fields replaced) and the variables it must give.
const cases = [
	{
		name: 'before the start',
		state: sampleState(),
		expect: {
			readout_beijing: '19:58:57',
			start_caption: '距离开始',
			readout_start: '01:02:03',
			readout_end: '02:32:03',
			phase: 'before',
			on_air: false,
			seconds_to_start: 3723,
			seconds_to_start_h: '01',
			seconds_to_start_m: '02',
			seconds_to_start_s: '03',
			seconds_to_start_hms: '01:02:03',
			seconds_since_start: '',
			seconds_to_end: 9123,
			seconds_to_end_h: '02',
			seconds_to_end_m: '32',
			seconds_to_end_s: '03',
			seconds_to_end_hms: '02:32:03',
			start: '2026-12-14T21:01:00',
			start_date: '2026-12-14',
			start_time: '21:01:00',
			start_setting: '2026/12/14/21/1/0',
			programme_minutes: 90,
			programme_length: '01:30:00',
			auto_reset: 'on',
			auto_reset_wait: 30,
			cue_start: 'normal',
			cue_start_colour: '#00ff00',
			cue_end: 'normal',
			cue_end_colour: '#ffffff',
			lamp: 'green',
			lamp_offset_ms: -3.25,
			ntp_offset_ms: -3.25,
			ntp_round_trip_ms: 12.5,
			ntp_age_s: 40.1,
			clock_shown: true,
			clock: 'shown',
			programme_name: '',
			next_name: '',
			next_start: '',
		},
	},
	{
		name: 'at the start second itself',
		state: sampleState({ seconds_to_start: 0, seconds_to_end: 5400 }),
		expect: { phase: 'before', seconds_to_start: 0, seconds_to_start_hms: '00:00:00', seconds_to_end_hms: '01:30:00' },
	},
	{
		name: 'on air',
		state: sampleState({
			phase: 'on_air',
			seconds_to_start: null,
			seconds_since_start: 61,
			seconds_to_end: 5339,
			readouts: { beijing: '21:02:01', start_caption: '已经开始', start: '00:01:01', end: '01:28:59' },
		}),
		expect: {
			phase: 'on_air',
			on_air: true,
			start_caption: '已经开始',
			readout_end: '01:28:59',
			seconds_to_start: '',
			seconds_to_start_h: '',
			seconds_to_start_m: '',
			seconds_to_start_s: '',
			seconds_to_start_hms: '',
			seconds_since_start: 61,
			seconds_to_end: 5339,
			seconds_to_end_h: '01',
			seconds_to_end_m: '28',
			seconds_to_end_s: '59',
		},
	},
	{
		name: 'warning on the end row, the start row blinking',
		state: sampleState({
			phase: 'on_air',
			seconds_to_start: null,
			seconds_since_start: 5200,
			seconds_to_end: 200,
			cues: {
				start: { phase: 'blink', colour: '#ff0000', blink: true },
				end: { phase: 'warning', colour: '#FFB000', blink: false },
			},
		}),
		expect: {
			cue_start: 'blink',
			cue_start_colour: '#ff0000',
			cue_end: 'warning',
			cue_end_colour: '#ffb000',
			seconds_to_end_hms: '00:03:20',
		},
	},
	{
		name: 'danger on the end row',
		state: sampleState({ phase: 'on_air', seconds_to_end: 45, cues: { end: { phase: 'danger', colour: '#ff0000', blink: false } } }),
		expect: { cue_end: 'danger', cue_end_colour: '#ff0000', cue_start: '', cue_start_colour: '' },
	},
	{
		name: 'overtime: the end passed',
		state: sampleState({
			phase: 'ended',
			seconds_to_start: null,
			seconds_since_start: 5475,
			seconds_to_end: -75,
			cues: {
				start: { phase: 'normal', colour: '#00ff00', blink: false },
				end: { phase: 'overtime', colour: '#ff00ff', blink: false },
			},
		}),
		expect: {
			phase: 'ended',
			on_air: false,
			seconds_to_end: -75,
			seconds_to_end_h: '00',
			seconds_to_end_m: '01',
			seconds_to_end_s: '15',
			seconds_to_end_hms: '-00:01:15',
			cue_end: 'overtime',
		},
	},
	{
		name: 'more than 99 hours to the start',
		state: sampleState({ seconds_to_start: 100 * 3600 + 5, programme_minutes: 10080 }),
		expect: { seconds_to_start_h: '100', seconds_to_start_hms: '100:00:05', programme_length: '168:00:00' },
	},
	...['grey', 'green', 'amber', 'red'].map((colour) => ({
		name: `lamp ${colour}`,
		state: sampleState({ lamp: { colour, offset_ms: 12.5 } }),
		expect: { lamp: colour, lamp_offset_ms: 12.5 },
	})),
	{
		name: 'lamp off, no NTP answer yet',
		state: sampleState({ lamp: null, ntp: null }),
		expect: { lamp: 'off', lamp_offset_ms: '', ntp_offset_ms: '', ntp_round_trip_ms: '', ntp_age_s: '' },
	},
	{
		name: 'lamp of a colour not known, its offset not measured',
		state: sampleState({ lamp: { colour: 'purple', offset_ms: null } }),
		expect: { lamp: '', lamp_offset_ms: '' },
	},
	{
		name: 'clock window hidden, automatic move off',
		state: sampleState({ clock_shown: false, auto_reset: { on: false, wait: 0 } }),
		expect: { clock_shown: false, clock: 'hidden', auto_reset: 'off', auto_reset_wait: 0 },
	},
	{
		name: 'a rundown: the programme and the next',
		state: sampleState({
			programme: { name: 'Evening news', start: '2026-12-14T21:01:00', end: '2026-12-14T22:31:00' },
			next: { name: 'Weather', start: '2026-12-14T22:31:00' },
		}),
		expect: {
			programme_name: 'Evening news',
			programme_start: '2026-12-14T21:01:00',
			programme_end: '2026-12-14T22:31:00',
			next_name: 'Weather',
			next_start: '2026-12-14T22:31:00',
		},
	},
	{
		name: 'a rundown with nothing next',
		state: sampleState({ programme: { name: 'Late film', start: '2026-12-14T23:00:00', end: null }, next: null }),
		expect: { programme_name: 'Late film', programme_end: '', next_name: '', next_start: '' },
	},
	{
		name: 'missing fields: an older or partial state',
		state: { type: 'state', readouts: { end: '00:10:00' }, phase: 'on_air' },
		expect: {
			readout_end: '00:10:00',
			readout_beijing: '',
			start_caption: '',
			phase: 'on_air',
			on_air: true,
			seconds_to_end: '',
			seconds_to_end_hms: '',
			programme_minutes: '',
			programme_length: '',
			start_date: '',
			cue_start: '',
			cue_end: '',
			lamp: '',
			ntp_offset_ms: '',
			clock_shown: '',
			clock: '',
			auto_reset: '',
			programme_name: '',
		},
	},
	{
		name: 'fields of the wrong type',
		state: sampleState({
			phase: 'soon',
			seconds_to_end: '12',
			programme_minutes: Number.NaN,
			readouts: 'none',
			cues: { start: 'red', end: { phase: 'amber', colour: 'red', blink: 'yes' } },
			clock_shown: 'yes',
			start: 14,
			programme: 'news',
		}),
		expect: {
			phase: '',
			on_air: '',
			seconds_to_end: '',
			programme_minutes: '',
			readout_end: '',
			cue_start: '',
			cue_end: '',
			cue_end_colour: '',
			clock_shown: '',
			start: '',
			start_date: '',
			programme_name: '',
		},
	},
]

for (const { name, state, expect } of cases) {
	test(`variables: ${name}`, () => {
		const values = variablesOf(state)
		for (const [id, value] of Object.entries(expect)) {
			assert.deepStrictEqual(values[id], value, `${id} of "${name}"`)
		}
	})
}

test('every variable defined is given a value, and only those', () => {
	const defined = VARIABLE_DEFINITIONS.map((d) => d.variableId).filter((id) => id !== 'connection').sort()
	for (const raw of [sampleState(), {}, null]) {
		assert.deepStrictEqual(Object.keys(variablesOf(raw)).sort(), defined)
	}
	for (const id of defined) assert.match(id, /^[a-z0-9_]+$/)
})

test('what is no state gives no model, and empty variables', () => {
	for (const raw of [null, undefined, 'state', 42, [], { type: 'probe', client_send: 1 }, { type: 'error', error: 'x' }]) {
		assert.equal(readState(raw), null, JSON.stringify(raw))
	}
	const values = variablesFromState(null)
	assert.ok(Object.values(values).every((value) => value === ''))
	// /api/state and a change's answer carry no type
	assert.notEqual(readState({ phase: 'before' }), null)
})

test('clock parts of whole seconds', () => {
	const cases = [
		[0, '00:00:00'],
		[59, '00:00:59'],
		[3600, '01:00:00'],
		[-1, '-00:00:01'],
		[-3661, '-01:01:01'],
		[86399, '23:59:59'],
		[null, ''],
	]
	for (const [seconds, hms] of cases) assert.equal(clockParts(seconds).hms, hms, String(seconds))
})

test('only the variables that changed are passed on', () => {
	const before = variablesOf(sampleState())
	const after = variablesOf(sampleState({ readouts: { beijing: '19:58:58', start_caption: '距离开始', start: '01:02:02', end: '02:32:02' }, seconds_to_start: 3722, seconds_to_end: 9122 }))
	const changed = changedVariables(before, after)
	assert.deepStrictEqual(Object.keys(changed).sort(), [
		'readout_beijing',
		'readout_end',
		'readout_start',
		'seconds_to_end',
		'seconds_to_end_hms',
		'seconds_to_end_s',
		'seconds_to_start',
		'seconds_to_start_hms',
		'seconds_to_start_s',
	])
	assert.equal(changed.readout_start, '01:02:02')
	assert.deepStrictEqual(changedVariables(null, after), after)
})
