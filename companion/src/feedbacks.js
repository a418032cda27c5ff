'use strict'
// The feedbacks: what a button shows of the clock. Each is worked out by
// evaluateFeedback() from a plain model,
//   { state: readState(...) or null, connected: boolean, dim: boolean },
// `dim` being true in the half of each second in which a blinking row is
// dimmed, so that the results can be tested without Companion.

const { ROWS, PHASES, CUE_PHASES, LAMP_COLOURS } = require('./state')

// Companion's colour numbers: 0xRRGGBB.
function rgb(r, g, b) {
	return ((r & 0xff) << 16) | ((g & 0xff) << 8) | (b & 0xff)
}

const BLACK = rgb(0, 0, 0)
const WHITE = rgb(255, 255, 255)

function hexToRgb(hex) {
	return rgb(parseInt(hex.slice(1, 3), 16), parseInt(hex.slice(3, 5), 16), parseInt(hex.slice(5, 7), 16))
}

// As the clock window dims a blinking row: to a third.
function dimmed(colour) {
	return rgb(Math.round(((colour >> 16) & 0xff) / 3), Math.round(((colour >> 8) & 0xff) / 3), Math.round((colour & 0xff) / 3))
}

// Black or white, whichever reads better on `colour`.
function textOn(colour) {
	const luminance = 0.2126 * ((colour >> 16) & 0xff) + 0.7152 * ((colour >> 8) & 0xff) + 0.0722 * (colour & 0xff)
	return luminance > 140 ? BLACK : WHITE
}

const LAMP_RGB = {
	grey: rgb(128, 128, 128),
	green: rgb(0, 176, 0),
	amber: rgb(255, 176, 0),
	red: rgb(224, 0, 0),
}

// The default style of each cue phase for the boolean feedback, the operator may choose others.
const CUE_PHASE_STYLES = {
	normal: { bgcolor: rgb(0, 96, 0), color: WHITE },
	warning: { bgcolor: rgb(255, 176, 0), color: BLACK },
	danger: { bgcolor: rgb(224, 0, 0), color: WHITE },
	blink: { bgcolor: rgb(224, 0, 0), color: WHITE },
	overtime: { bgcolor: rgb(128, 0, 128), color: WHITE },
}

function cueOf(model, row) {
	return model.state?.cues?.[row] ?? null
}

// The style of a button coloured as a row of the clock: `where` is
// 'background' (the row's colour behind black or white text) or 'text' (the
// row's colour on black, as on the clock window). Nothing without a colour.
function cueColourStyle(model, row, where) {
	const cue = cueOf(model, row)
	if (!cue || !cue.colour) return {}
	let colour = hexToRgb(cue.colour)
	if (cue.blink && model.dim) colour = dimmed(colour)
	if (where === 'text') return { color: colour, bgcolor: BLACK }
	return { bgcolor: colour, color: textOn(colour) }
}

function lampColourStyle(model) {
	const colour = model.state?.lamp?.colour
	if (!colour || !(colour in LAMP_RGB)) return {}
	return { bgcolor: LAMP_RGB[colour], color: textOn(LAMP_RGB[colour]) }
}

// The result of feedback `id` with `options` for `model`: a boolean for the
// boolean feedbacks, a style for the others.
function evaluateFeedback(id, options, model) {
	const state = model.state
	switch (id) {
		case 'cue_colour':
			return cueColourStyle(model, options.row, options.where)
		case 'cue_phase':
			return cueOf(model, options.row)?.phase === options.phase
		case 'on_air':
			return state?.phase === 'on_air'
		case 'phase':
			return state?.phase === options.phase
		case 'lamp_colour':
			return lampColourStyle(model)
		case 'lamp_is':
			if (!state) return false
			return options.colour === 'off' ? state.lamp === null : state.lamp?.colour === options.colour
		case 'clock_shown':
			return state?.clockShown === true
		case 'auto_reset':
			return state?.autoReset?.on === true
		case 'connection_lost':
			return !model.connected
		default:
			return false
	}
}

const ROW_OPTION = {
	type: 'dropdown',
	id: 'row',
	label: 'Row',
	default: 'end',
	choices: ROWS.map((id) => ({ id, label: id === 'start' ? 'Start row' : 'End row' })),
}

const PHASE_LABELS = { before: 'Before the start', on_air: 'On air', ended: 'Ended' }

// The definitions for Companion; `model()` gives the current model.
function feedbackDefinitions(model) {
	const boolean = (id, name, description, defaultStyle, options = []) => ({
		type: 'boolean',
		name,
		description,
		defaultStyle,
		options,
		callback: (feedback) => evaluateFeedback(id, feedback.options, model()),
	})
	const advanced = (id, name, description, options = []) => ({
		type: 'advanced',
		name,
		description,
		options,
		callback: (feedback) => evaluateFeedback(id, feedback.options, model()),
	})
	return {
		cue_colour: advanced('cue_colour', 'Row colour (as the clock shows it)', 'Colours the button as a row of the clock: its cue colour, blinking as it blinks', [
			ROW_OPTION,
			{
				type: 'dropdown',
				id: 'where',
				label: 'Colour',
				default: 'background',
				choices: [
					{ id: 'background', label: 'The background' },
					{ id: 'text', label: 'The text, on black' },
				],
			},
		]),
		cue_phase: boolean('cue_phase', 'Row cue is...', 'True while the row is in the cue chosen', CUE_PHASE_STYLES.warning, [
			ROW_OPTION,
			{
				type: 'dropdown',
				id: 'phase',
				label: 'Cue',
				default: 'warning',
				choices: CUE_PHASES.map((id) => ({ id, label: id })),
			},
		]),
		on_air: boolean('on_air', 'On air', 'True between the start and the end', { bgcolor: rgb(224, 0, 0), color: WHITE }),
		phase: boolean('phase', 'Phase is...', 'True in the phase chosen', { bgcolor: rgb(0, 96, 160), color: WHITE }, [
			{
				type: 'dropdown',
				id: 'phase',
				label: 'Phase',
				default: 'before',
				choices: PHASES.map((id) => ({ id, label: PHASE_LABELS[id] })),
			},
		]),
		lamp_colour: advanced('lamp_colour', 'Sync lamp colour', 'Colours the button as the sync lamp (nothing while the lamp is off)'),
		lamp_is: boolean('lamp_is', 'Sync lamp is...', 'True while the sync lamp shows the colour chosen', { bgcolor: LAMP_RGB.red, color: WHITE }, [
			{
				type: 'dropdown',
				id: 'colour',
				label: 'Lamp',
				default: 'red',
				choices: [...LAMP_COLOURS, 'off'].map((id) => ({ id, label: id })),
			},
		]),
		clock_shown: boolean('clock_shown', 'Clock window shown', 'True while the clock window is shown', { bgcolor: rgb(0, 96, 0), color: WHITE }),
		auto_reset: boolean('auto_reset', 'Automatic move on', 'True while the automatic move to the next day is on', { bgcolor: rgb(0, 96, 160), color: WHITE }),
		connection_lost: boolean('connection_lost', 'Connection lost', 'True while the module has no live connection to Vantrel', { bgcolor: rgb(96, 96, 96), color: rgb(255, 64, 64) }),
	}
}

module.exports = {
	rgb,
	BLACK,
	WHITE,
	LAMP_RGB,
	CUE_PHASE_STYLES,
	hexToRgb,
	dimmed,
	textOn,
	evaluateFeedback,
	feedbackDefinitions,
}
