'use strict'
// The actions: every change the control port takes, each worked out by
// changeFor() as a { path, query } (see requests.js for the request), or as
// { error } when it cannot be sent, so that the mapping can be tested alone.

// The control port's limits (as the settings window takes them).
const MAX_MINUTES = 10080
const MAX_WAIT_SECONDS = 86400

function trimmed(value) {
	return String(value ?? '').trim()
}

function wholeNumber(value) {
	const text = trimmed(value)
	return /^\d{1,7}$/.test(text) ? Number(text) : null
}

// `options` as Companion gives them (texts with variables already put in);
// `state` the latest state model, for the changes relative to it.
function changeFor(actionId, options, state) {
	switch (actionId) {
		case 'start_set': {
			const at = trimmed(options.at)
			if (!at) return { error: 'no start given' }
			return { path: '/api/start', query: { at } }
		}
		case 'start_next_day':
			return { path: '/api/start/next-day', query: {} }
		case 'length_set': {
			const minutes = wholeNumber(options.minutes)
			if (minutes === null || minutes > MAX_MINUTES) return { error: `length: not a whole number of minutes from 0 to ${MAX_MINUTES}` }
			return { path: '/api/length', query: { minutes } }
		}
		case 'length_adjust': {
			const delta = Number(options.delta)
			if (!Number.isInteger(delta)) return { error: 'length change: not a whole number of minutes' }
			const current = state?.programmeMinutes
			if (typeof current !== 'number') return { error: 'the programme length is not known yet' }
			const minutes = Math.min(MAX_MINUTES, Math.max(0, current + delta))
			return { path: '/api/length', query: { minutes } }
		}
		case 'autoreset': {
			const query = {}
			if (options.on === 'on') query.on = 1
			else if (options.on === 'off') query.on = 0
			else if (options.on === 'toggle') {
				if (typeof state?.autoReset?.on !== 'boolean') return { error: 'the automatic move is not known yet' }
				query.on = state.autoReset.on ? 0 : 1
			}
			const waitText = trimmed(options.wait)
			if (waitText) {
				const wait = wholeNumber(waitText)
				if (wait === null || wait > MAX_WAIT_SECONDS) return { error: `wait: not a whole number of seconds from 0 to ${MAX_WAIT_SECONDS}` }
				query.wait = wait
			}
			if (Object.keys(query).length === 0) return { error: 'nothing to change: choose on/off or give a wait' }
			return { path: '/api/autoreset', query }
		}
		case 'clock_show':
			return { path: '/api/clock/show', query: {} }
		case 'clock_hide':
			return { path: '/api/clock/hide', query: {} }
		case 'clock_toggle':
			return { path: '/api/clock/toggle', query: {} }
		case 'rundown_next':
			return { path: '/api/rundown/next', query: {} }
		default:
			return { error: `unknown action ${actionId}` }
	}
}

// Options whose texts may hold Companion variables.
const TEXT_OPTIONS = { start_set: ['at'], length_set: ['minutes'], autoreset: ['wait'] }

// The definitions for Companion; `run(actionId, options)` sends the change.
function actionDefinitions(run) {
	const action = (id, name, options = [], description) => ({
		name,
		description,
		options,
		callback: async (event, context) => {
			const values = { ...event.options }
			for (const option of TEXT_OPTIONS[id] ?? []) {
				values[option] = await context.parseVariablesInString(String(values[option] ?? ''))
			}
			await run(id, values)
		},
	})
	return {
		start_set: action(
			'start_set',
			'Start: set',
			[
				{
					type: 'textinput',
					id: 'at',
					label: 'Start (2026-12-14T20:00:00, 2026-12-14 20:00 or 2026/12/14/20/0/0)',
					default: '',
					useVariables: true,
				},
			],
			'Sets the start of the programme',
		),
		start_next_day: action('start_next_day', 'Start: next day', [], 'Moves the start one day later, as Alt+R'),
		length_set: action(
			'length_set',
			'Length: set',
			[{ type: 'textinput', id: 'minutes', label: `Minutes (0 to ${MAX_MINUTES})`, default: '60', useVariables: true }],
			'Sets the programme length',
		),
		length_adjust: action(
			'length_adjust',
			'Length: longer or shorter',
			[{ type: 'number', id: 'delta', label: 'Minutes (+ longer, - shorter)', default: 5, min: -MAX_MINUTES, max: MAX_MINUTES, step: 1 }],
			'Changes the programme length by the minutes given',
		),
		autoreset: action(
			'autoreset',
			'Automatic move to the next day',
			[
				{
					type: 'dropdown',
					id: 'on',
					label: 'Automatic move',
					default: 'on',
					choices: [
						{ id: 'on', label: 'On' },
						{ id: 'off', label: 'Off' },
						{ id: 'toggle', label: 'Toggle' },
						{ id: 'keep', label: 'Leave as it is' },
					],
				},
				{ type: 'textinput', id: 'wait', label: 'Wait in seconds (empty: leave as it is)', default: '', useVariables: true },
			],
			'Turns the automatic move on or off and sets its wait',
		),
		clock_show: action('clock_show', 'Clock window: show'),
		clock_hide: action('clock_hide', 'Clock window: hide'),
		clock_toggle: action('clock_toggle', 'Clock window: show/hide', [], 'Hides or shows it, as Alt+C'),
		rundown_next: action('rundown_next', 'Rundown: next item', [], 'Counts to the next programme of the rundown'),
	}
}

module.exports = { MAX_MINUTES, MAX_WAIT_SECONDS, changeFor, actionDefinitions }
