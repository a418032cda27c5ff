'use strict'
// The feedbacks worked out from the state.

const { test } = require('node:test')
const assert = require('node:assert/strict')
const { readState } = require('../src/state')
const { evaluateFeedback, feedbackDefinitions, rgb, BLACK, WHITE, LAMP_RGB } = require('../src/feedbacks')
const { sampleState } = require('./sample_state')

const RED = rgb(255, 0, 0)
const AMBER = rgb(255, 176, 0)

function model(overrides, { connected = true, dim = false } = {}) {
	return { state: overrides === null ? null : readState(sampleState(overrides)), connected, dim }
}

const cues = (start, end) => ({ cues: { start, end } })
const cue = (phase, colour, blink = false) => ({ phase, colour, blink })

const beforeStart = model({})
const onAir = model({ phase: 'on_air', seconds_to_start: null, seconds_since_start: 10, seconds_to_end: 5390 })
const ended = model({ phase: 'ended', seconds_to_start: null, seconds_since_start: 5400, seconds_to_end: 0 })
const endWarning = model(cues(cue('normal', '#00ff00'), cue('warning', '#ffb000')))
const endDanger = model(cues(cue('normal', '#00ff00'), cue('danger', '#ff0000')))
const endOvertime = model(cues(cue('normal', '#00ff00'), cue('overtime', '#ff00ff')))
const blinking = cues(cue('normal', '#00ff00'), cue('blink', '#ff0000', true))

// [what, model, feedback, options, expected]
const cases = [
	// the row colour, as the clock shows it
	['end row warning, as background', endWarning, 'cue_colour', { row: 'end', where: 'background' }, { bgcolor: AMBER, color: BLACK }],
	['end row danger, as background', endDanger, 'cue_colour', { row: 'end', where: 'background' }, { bgcolor: RED, color: WHITE }],
	['end row danger, as text on black', endDanger, 'cue_colour', { row: 'end', where: 'text' }, { color: RED, bgcolor: BLACK }],
	['start row normal', endDanger, 'cue_colour', { row: 'start', where: 'background' }, { bgcolor: rgb(0, 255, 0), color: BLACK }],
	['end row overtime', endOvertime, 'cue_colour', { row: 'end', where: 'background' }, { bgcolor: rgb(255, 0, 255), color: WHITE }],
	['blinking, bright half', model(blinking, { dim: false }), 'cue_colour', { row: 'end', where: 'background' }, { bgcolor: RED, color: WHITE }],
	['blinking, dimmed half', model(blinking, { dim: true }), 'cue_colour', { row: 'end', where: 'background' }, { bgcolor: rgb(85, 0, 0), color: WHITE }],
	['not blinking stays bright in the dimmed half', model(blinking, { dim: true }), 'cue_colour', { row: 'start', where: 'background' }, { bgcolor: rgb(0, 255, 0), color: BLACK }],
	['row without a colour', model(cues(cue('normal', null), null)), 'cue_colour', { row: 'start', where: 'background' }, {}],
	['row missing', model(cues(cue('normal', '#00ff00'), null)), 'cue_colour', { row: 'end', where: 'background' }, {}],
	['no state yet', model(null), 'cue_colour', { row: 'end', where: 'background' }, {}],
	// the row's cue phase
	...['normal', 'warning', 'danger', 'blink', 'overtime'].flatMap((phase) => [
		[`end row is ${phase} (warning)`, endWarning, 'cue_phase', { row: 'end', phase }, phase === 'warning'],
		[`end row is ${phase} (overtime)`, endOvertime, 'cue_phase', { row: 'end', phase }, phase === 'overtime'],
		[`end row is ${phase} (blinking)`, model(blinking), 'cue_phase', { row: 'end', phase }, phase === 'blink'],
		[`start row is ${phase}`, endWarning, 'cue_phase', { row: 'start', phase }, phase === 'normal'],
	]),
	['cue phase without a state', model(null), 'cue_phase', { row: 'end', phase: 'normal' }, false],
	// on air and the phases
	['on air: before the start', beforeStart, 'on_air', {}, false],
	['on air: on air', onAir, 'on_air', {}, true],
	['on air: ended', ended, 'on_air', {}, false],
	['on air: no state', model(null), 'on_air', {}, false],
	['phase ended', ended, 'phase', { phase: 'ended' }, true],
	['phase before, when ended', ended, 'phase', { phase: 'before' }, false],
	// the sync lamp
	...['grey', 'green', 'amber', 'red'].flatMap((colour) => [
		[`lamp colour ${colour}`, model({ lamp: { colour, offset_ms: 1 } }), 'lamp_colour', {}, { bgcolor: LAMP_RGB[colour], color: colour === 'amber' ? BLACK : WHITE }],
		[`lamp is ${colour}`, model({ lamp: { colour, offset_ms: 1 } }), 'lamp_is', { colour }, true],
		[`lamp is ${colour}, when off`, model({ lamp: null }), 'lamp_is', { colour }, false],
	]),
	['lamp is red, when green', model({ lamp: { colour: 'green', offset_ms: 1 } }), 'lamp_is', { colour: 'red' }, false],
	['lamp is off', model({ lamp: null }), 'lamp_is', { colour: 'off' }, true],
	['lamp is off, when green', model({}), 'lamp_is', { colour: 'off' }, false],
	['lamp is off, when the state does not say', model({ lamp: undefined }), 'lamp_is', { colour: 'off' }, false],
	['lamp is off, no state', model(null), 'lamp_is', { colour: 'off' }, false],
	['lamp colour, lamp off', model({ lamp: null }), 'lamp_colour', {}, {}],
	// the window, the automatic move, the connection
	['clock shown', model({ clock_shown: true }), 'clock_shown', {}, true],
	['clock hidden', model({ clock_shown: false }), 'clock_shown', {}, false],
	['automatic move on', model({}), 'auto_reset', {}, true],
	['automatic move off', model({ auto_reset: { on: false, wait: 0 } }), 'auto_reset', {}, false],
	['connection live', model({}, { connected: true }), 'connection_lost', {}, false],
	['connection lost', model({}, { connected: false }), 'connection_lost', {}, true],
	['connection lost before any state', model(null, { connected: false }), 'connection_lost', {}, true],
]

for (const [what, m, id, options, expected] of cases) {
	test(`feedback ${id}: ${what}`, () => {
		assert.deepStrictEqual(evaluateFeedback(id, options, m), expected)
	})
}

test('the definitions call back with the current model', () => {
	let current = endWarning
	const definitions = feedbackDefinitions(() => current)
	const ids = Object.keys(definitions)
	for (const id of ['cue_colour', 'cue_phase', 'on_air', 'lamp_colour', 'connection_lost']) assert.ok(ids.includes(id), id)
	const feedback = (options) => ({ type: 'boolean', id: 'x', controlId: 'c', feedbackId: 'f', options })
	assert.equal(definitions.cue_phase.callback(feedback({ row: 'end', phase: 'warning' })), true)
	current = endDanger
	assert.equal(definitions.cue_phase.callback(feedback({ row: 'end', phase: 'warning' })), false)
	assert.deepStrictEqual(definitions.cue_colour.callback(feedback({ row: 'end', where: 'background' })), { bgcolor: RED, color: WHITE })
	for (const [id, definition] of Object.entries(definitions)) {
		assert.ok(['boolean', 'advanced'].includes(definition.type), id)
		if (definition.type === 'boolean') assert.ok(definition.defaultStyle, id)
		for (const option of definition.options) {
			if (option.type === 'dropdown') assert.ok(option.choices.some((c) => c.id === option.default), `${id}.${option.id}`)
		}
	}
})
