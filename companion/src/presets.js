'use strict'
// The ready-made buttons: a page with the rows as the clock shows them and
// the changes an operator makes in a show.

const { rgb, BLACK, WHITE } = require('./feedbacks')

const LOST = { feedbackId: 'connection_lost', options: {}, style: { bgcolor: rgb(64, 64, 64), color: rgb(160, 160, 160) } }

// `label` is the connection's label, which names its variables in Companion.
function presetDefinitions(label) {
	const v = (id) => `$(${label}:${id})`
	const button = (category, name, text, { size = '14', down = [], feedbacks = [], bgcolor = BLACK, color = WHITE } = {}) => ({
		type: 'button',
		category,
		name,
		style: { text, size, color, bgcolor },
		feedbacks,
		steps: [{ down, up: [] }],
	})
	const act = (actionId, options = {}) => ({ actionId, options })
	const rowColour = (row) => ({ feedbackId: 'cue_colour', options: { row, where: 'background' } })
	return {
		end_row: button('Clock', 'End row (coloured as its cue)', v('readout_end'), {
			size: '18',
			feedbacks: [rowColour('end'), LOST],
		}),
		start_row: button('Clock', 'Start row (coloured as its cue)', `${v('start_caption')}\\n${v('readout_start')}`, {
			feedbacks: [rowColour('start'), LOST],
		}),
		current_time: button('Clock', 'Current time', v('readout_beijing'), { size: '18', feedbacks: [LOST] }),
		on_air: button('Clock', 'On air', 'ON AIR', {
			size: '18',
			bgcolor: rgb(48, 0, 0),
			color: rgb(128, 128, 128),
			feedbacks: [{ feedbackId: 'on_air', options: {}, style: { bgcolor: rgb(224, 0, 0), color: WHITE } }, LOST],
		}),
		next_day: button('Schedule', 'Start: next day', `Next day\\n${v('start_date')}`, {
			bgcolor: rgb(0, 48, 96),
			down: [act('start_next_day')],
		}),
		length_plus_5: button('Schedule', 'Length +5 minutes', `Length\\n+5 min\\n${v('programme_length')}`, {
			bgcolor: rgb(0, 64, 0),
			down: [act('length_adjust', { delta: 5 })],
		}),
		length_minus_5: button('Schedule', 'Length -5 minutes', `Length\\n-5 min\\n${v('programme_length')}`, {
			bgcolor: rgb(64, 32, 0),
			down: [act('length_adjust', { delta: -5 })],
		}),
		rundown_next: button('Schedule', 'Rundown: next item', `Next\\n${v('next_name')}`, {
			bgcolor: rgb(0, 48, 96),
			down: [act('rundown_next')],
		}),
		clock_toggle: button('Window', 'Clock window: show/hide', `Clock\\n${v('clock')}`, {
			down: [act('clock_toggle')],
			feedbacks: [{ feedbackId: 'clock_shown', options: {}, style: { bgcolor: rgb(0, 96, 0), color: WHITE } }],
		}),
		clock_show: button('Window', 'Clock window: show', 'Show\\nclock', { down: [act('clock_show')] }),
		clock_hide: button('Window', 'Clock window: hide', 'Hide\\nclock', { down: [act('clock_hide')] }),
		lamp: button('Status', 'Sync lamp', `Sync\\n${v('ntp_offset_ms')} ms`, {
			size: '14',
			feedbacks: [{ feedbackId: 'lamp_colour', options: {} }],
		}),
		connection: button('Status', 'Connection', `Vantrel\\n${v('connection')}`, {
			size: '14',
			bgcolor: rgb(0, 96, 0),
			feedbacks: [{ feedbackId: 'connection_lost', options: {}, style: { bgcolor: rgb(224, 0, 0), color: WHITE } }],
		}),
	}
}

module.exports = { presetDefinitions }
