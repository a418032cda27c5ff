'use strict'
// The clock's state as the control port reports it (GET /api/state, the feed's
// {"type": "state"} messages and the answer to every change), read leniently
// into a plain model, and that model turned into Companion variables.
//
// Every field may be missing or of the wrong type (an older or newer Vantrel,
// a rundown that is not there): what cannot be read is null in the model and
// an empty text in the variables, never an exception.

const ROWS = ['start', 'end']
const PHASES = ['before', 'on_air', 'ended']
const CUE_PHASES = ['normal', 'warning', 'danger', 'blink', 'overtime']
const LAMP_COLOURS = ['grey', 'green', 'amber', 'red']

function isObject(value) {
	return value !== null && typeof value === 'object' && !Array.isArray(value)
}

function textOrNull(value) {
	return typeof value === 'string' ? value : null
}

function numberOrNull(value) {
	return typeof value === 'number' && Number.isFinite(value) ? value : null
}

function booleanOrNull(value) {
	return typeof value === 'boolean' ? value : null
}

function oneOf(value, allowed) {
	return allowed.includes(value) ? value : null
}

function colourOrNull(value) {
	return typeof value === 'string' && /^#[0-9a-fA-F]{6}$/.test(value) ? value.toLowerCase() : null
}

function readCue(value) {
	if (!isObject(value)) return null
	return {
		phase: oneOf(value.phase, CUE_PHASES),
		colour: colourOrNull(value.colour),
		blink: value.blink === true,
	}
}

// The model of one state message, or null when it is no state at all.
function readState(raw) {
	if (!isObject(raw)) return null
	if (raw.type !== undefined && raw.type !== 'state') return null
	const readouts = isObject(raw.readouts) ? raw.readouts : {}
	const cues = isObject(raw.cues) ? raw.cues : {}
	const autoReset = isObject(raw.auto_reset) ? raw.auto_reset : {}
	const ntp = isObject(raw.ntp) ? raw.ntp : null
	const programme = isObject(raw.programme) ? raw.programme : null
	const next = isObject(raw.next) ? raw.next : null
	return {
		readouts: {
			beijing: textOrNull(readouts.beijing),
			startCaption: textOrNull(readouts.start_caption),
			start: textOrNull(readouts.start),
			end: textOrNull(readouts.end),
		},
		localTime: textOrNull(raw.local_time),
		unixMs: numberOrNull(raw.unix_ms),
		start: textOrNull(raw.start),
		startSetting: textOrNull(raw.start_setting),
		programmeMinutes: numberOrNull(raw.programme_minutes),
		phase: oneOf(raw.phase, PHASES),
		secondsToStart: numberOrNull(raw.seconds_to_start),
		secondsSinceStart: numberOrNull(raw.seconds_since_start),
		secondsToEnd: numberOrNull(raw.seconds_to_end),
		autoReset: { on: booleanOrNull(autoReset.on), wait: numberOrNull(autoReset.wait) },
		clockShown: booleanOrNull(raw.clock_shown),
		ntp: ntp && {
			offsetMs: numberOrNull(ntp.offset_ms),
			roundTripMs: numberOrNull(ntp.round_trip_ms),
			ageS: numberOrNull(ntp.age_s),
		},
		cues: { start: readCue(cues.start), end: readCue(cues.end) },
		// null while the lamp is off; undefined when the state does not say
		lamp: isObject(raw.lamp)
			? { colour: oneOf(raw.lamp.colour, LAMP_COLOURS), offsetMs: numberOrNull(raw.lamp.offset_ms) }
			: raw.lamp === null
				? null
				: undefined,
		programme: programme && {
			name: textOrNull(programme.name),
			start: textOrNull(programme.start),
			end: textOrNull(programme.end),
		},
		next: next && { name: textOrNull(next.name), start: textOrNull(next.start) },
	}
}

function pad2(n) {
	return String(n).padStart(2, '0')
}

// Whole seconds as hours, minutes and seconds of their size, two digits each
// (hours grow beyond two), and as "HH:MM:SS" with a minus sign when negative.
function clockParts(seconds) {
	if (seconds === null) return { h: '', m: '', s: '', hms: '' }
	const whole = Math.trunc(Math.abs(seconds))
	const h = pad2(Math.floor(whole / 3600))
	const m = pad2(Math.floor((whole % 3600) / 60))
	const s = pad2(whole % 60)
	return { h, m, s, hms: `${seconds < 0 ? '-' : ''}${h}:${m}:${s}` }
}

function orEmpty(value) {
	return value === null || value === undefined ? '' : value
}

// The variables, with their names as Companion lists them.
const VARIABLE_DEFINITIONS = [
	['readout_beijing', 'Read-out: the current time, as shown'],
	['start_caption', 'Caption of the start row, as shown'],
	['readout_start', 'Read-out: the start row, as shown'],
	['readout_end', 'Read-out: the end row, as shown'],
	['local_time', 'The studio PC clock (ISO, with milliseconds)'],
	['phase', 'Phase: before, on_air or ended'],
	['on_air', 'On air (true/false)'],
	['seconds_to_start', 'Seconds to the start (empty once started)'],
	['seconds_to_start_h', 'To the start: hours'],
	['seconds_to_start_m', 'To the start: minutes'],
	['seconds_to_start_s', 'To the start: seconds'],
	['seconds_to_start_hms', 'To the start: HH:MM:SS'],
	['seconds_since_start', 'Seconds since the start (empty before it)'],
	['seconds_to_end', 'Seconds to the end (negative once passed)'],
	['seconds_to_end_h', 'To the end: hours'],
	['seconds_to_end_m', 'To the end: minutes'],
	['seconds_to_end_s', 'To the end: seconds'],
	['seconds_to_end_hms', 'To the end: HH:MM:SS (- once passed)'],
	['start', 'The start (ISO, local time)'],
	['start_date', 'The start: date'],
	['start_time', 'The start: time of day'],
	['start_setting', 'The start as config.ini holds it'],
	['programme_minutes', 'Programme length in minutes'],
	['programme_length', 'Programme length as HH:MM:SS'],
	['auto_reset', 'Automatic move to the next day (on/off)'],
	['auto_reset_wait', 'Wait before the automatic move, seconds'],
	['cue_start', 'Cue of the start row: normal, warning, danger, blink, overtime'],
	['cue_start_colour', 'Colour of the start row (#rrggbb)'],
	['cue_end', 'Cue of the end row: normal, warning, danger, blink, overtime'],
	['cue_end_colour', 'Colour of the end row (#rrggbb)'],
	['lamp', 'Sync lamp: grey, green, amber, red (off when not shown)'],
	['lamp_offset_ms', 'Sync lamp: offset of its last answer, ms'],
	['ntp_offset_ms', 'NTP offset, ms (+ when the PC clock is ahead)'],
	['ntp_round_trip_ms', 'NTP round trip, ms'],
	['ntp_age_s', 'Age of the last NTP answer, s'],
	['clock_shown', 'Clock window shown (true/false)'],
	['clock', 'Clock window: shown or hidden'],
	['programme_name', 'Rundown: the programme counted to or through'],
	['programme_start', 'Rundown: its start'],
	['programme_end', 'Rundown: its end'],
	['next_name', 'Rundown: the next programme'],
	['next_start', 'Rundown: the next programme\'s start'],
	['connection', 'Connection to Vantrel: ok, connecting, disconnected, wrong token, ...'],
].map(([variableId, name]) => ({ variableId, name }))

// The variables of a state model (every variable but `connection`); with no
// model, every one empty.
function variablesFromState(state) {
	const values = {}
	for (const { variableId } of VARIABLE_DEFINITIONS) {
		if (variableId !== 'connection') values[variableId] = ''
	}
	if (!state) return values
	const toStart = clockParts(state.secondsToStart)
	const toEnd = clockParts(state.secondsToEnd)
	const length = clockParts(state.programmeMinutes === null ? null : state.programmeMinutes * 60)
	const startMatch = state.start && /^(\d{4}-\d{2}-\d{2})[T ](\d{2}:\d{2}(?::\d{2})?)/.exec(state.start)
	Object.assign(values, {
		readout_beijing: orEmpty(state.readouts.beijing),
		start_caption: orEmpty(state.readouts.startCaption),
		readout_start: orEmpty(state.readouts.start),
		readout_end: orEmpty(state.readouts.end),
		local_time: orEmpty(state.localTime),
		phase: orEmpty(state.phase),
		on_air: state.phase === null ? '' : state.phase === 'on_air',
		seconds_to_start: orEmpty(state.secondsToStart),
		seconds_to_start_h: toStart.h,
		seconds_to_start_m: toStart.m,
		seconds_to_start_s: toStart.s,
		seconds_to_start_hms: toStart.hms,
		seconds_since_start: orEmpty(state.secondsSinceStart),
		seconds_to_end: orEmpty(state.secondsToEnd),
		seconds_to_end_h: toEnd.h,
		seconds_to_end_m: toEnd.m,
		seconds_to_end_s: toEnd.s,
		seconds_to_end_hms: toEnd.hms,
		start: orEmpty(state.start),
		start_date: startMatch ? startMatch[1] : '',
		start_time: startMatch ? startMatch[2] : '',
		start_setting: orEmpty(state.startSetting),
		programme_minutes: orEmpty(state.programmeMinutes),
		programme_length: length.hms,
		auto_reset: state.autoReset.on === null ? '' : state.autoReset.on ? 'on' : 'off',
		auto_reset_wait: orEmpty(state.autoReset.wait),
		cue_start: orEmpty(state.cues.start?.phase),
		cue_start_colour: orEmpty(state.cues.start?.colour),
		cue_end: orEmpty(state.cues.end?.phase),
		cue_end_colour: orEmpty(state.cues.end?.colour),
		lamp: state.lamp === null ? 'off' : orEmpty(state.lamp?.colour),
		lamp_offset_ms: orEmpty(state.lamp?.offsetMs),
		ntp_offset_ms: orEmpty(state.ntp?.offsetMs),
		ntp_round_trip_ms: orEmpty(state.ntp?.roundTripMs),
		ntp_age_s: orEmpty(state.ntp?.ageS),
		clock_shown: orEmpty(state.clockShown),
		clock: state.clockShown === null ? '' : state.clockShown ? 'shown' : 'hidden',
		programme_name: orEmpty(state.programme?.name),
		programme_start: orEmpty(state.programme?.start),
		programme_end: orEmpty(state.programme?.end),
		next_name: orEmpty(state.next?.name),
		next_start: orEmpty(state.next?.start),
	})
	return values
}

// Only the variables whose values differ from `before` (all of them when
// there is no `before`), so that Companion redraws what changed.
function changedVariables(before, after) {
	if (!before) return { ...after }
	const changed = {}
	for (const [id, value] of Object.entries(after)) {
		if (before[id] !== value) changed[id] = value
	}
	return changed
}

module.exports = {
	ROWS,
	PHASES,
	CUE_PHASES,
	LAMP_COLOURS,
	VARIABLE_DEFINITIONS,
	readState,
	clockParts,
	variablesFromState,
	changedVariables,
}
