'use strict'
// The Companion instance: one connection to one Vantrel, its state as
// variables and feedbacks, its changes as actions.

const { InstanceBase, InstanceStatus, runEntrypoint } = require('@companion-module/base')
const { VantrelConnection } = require('./connection')
const { VARIABLE_DEFINITIONS, variablesFromState, changedVariables } = require('./state')
const { feedbackDefinitions } = require('./feedbacks')
const { actionDefinitions, changeFor } = require('./actions')
const { presetDefinitions } = require('./presets')
const { DEFAULT_PORT } = require('./requests')

const STATUS = {
	ok: InstanceStatus.Ok,
	connecting: InstanceStatus.Connecting,
	disconnected: InstanceStatus.Disconnected,
	connection_failure: InstanceStatus.ConnectionFailure,
}

// A blinking row is bright in the first half of each second, dimmed in the second.
const BLINK_HALF_MS = 500

class VantrelInstance extends InstanceBase {
	async init(config, _isFirstInit, secrets) {
		this.state = null
		this.variables = null
		this.dim = false
		this.blinkTimer = null
		this.connected = false
		this.setVariableDefinitions(VARIABLE_DEFINITIONS)
		this.setFeedbackDefinitions(
			feedbackDefinitions(() => ({ state: this.state, connected: this.connected, dim: this.dim })),
		)
		this.setActionDefinitions(actionDefinitions((id, options) => this.runAction(id, options)))
		this.setPresetDefinitions(presetDefinitions(this.label))
		this.showState(null)
		this.open(config, secrets)
	}

	async configUpdated(config, secrets) {
		this.setPresetDefinitions(presetDefinitions(this.label))
		this.open(config, secrets)
	}

	async destroy() {
		this.connection?.stop()
		this.connection = null
		clearTimeout(this.blinkTimer)
		this.blinkTimer = null
	}

	getConfigFields() {
		return [
			{
				type: 'static-text',
				id: 'info',
				width: 12,
				label: 'Vantrel',
				value:
					'The control port of Vantrel (settings window, page 远程控制). Changes need its token; reading works without one.',
			},
			{ type: 'textinput', id: 'host', label: 'Address of the studio PC', width: 8, default: '127.0.0.1' },
			{ type: 'number', id: 'port', label: 'Port', width: 4, default: DEFAULT_PORT, min: 1, max: 65535 },
			{ type: 'secret-text', id: 'token', label: 'Token (口令)', width: 12, default: '' },
			{
				type: 'secret-text',
				id: 'key',
				label: 'View key (查看口令), only when Vantrel asks for one to read',
				width: 12,
				default: '',
			},
		]
	}

	open(config, secrets) {
		this.connection?.stop()
		const settings = { ...(config ?? {}), ...(secrets ?? {}) }
		const connection = new VantrelConnection(settings)
		this.connection = connection
		connection.on('log', (level, message) => this.log(level, message))
		connection.on('status', (status, message) => {
			if (this.connection !== connection) return
			this.updateStatus(STATUS[status] ?? InstanceStatus.UnknownError, message)
			this.setVariableValues({ connection: message ? `${status}: ${message}` : status })
			const connected = status === 'ok'
			if (connected !== this.connected) {
				this.connected = connected
				this.checkFeedbacks('connection_lost')
			}
		})
		connection.on('state', (state) => {
			if (this.connection === connection) this.showState(state)
		})
		connection.start()
	}

	showState(state) {
		this.state = state
		const values = variablesFromState(state)
		const changed = changedVariables(this.variables, values)
		this.variables = values
		if (Object.keys(changed).length) this.setVariableValues(changed)
		this.dim = false
		this.followBlink()
		this.checkFeedbacks()
	}

	// A blinking row is dimmed in the second half of each second: the feed
	// brings a state just after each second turns, so the dimming is timed from
	// it, and the next state lights the row again.
	followBlink() {
		clearTimeout(this.blinkTimer)
		this.blinkTimer = null
		const state = this.state
		if (!(state?.cues.start?.blink || state?.cues.end?.blink)) return
		const intoSecond = state.unixMs === null ? 25 : state.unixMs % 1000
		this.blinkTimer = setTimeout(() => {
			this.dim = true
			this.checkFeedbacks('cue_colour')
		}, Math.max(0, BLINK_HALF_MS - intoSecond))
	}

	async runAction(id, options) {
		const change = changeFor(id, options, this.state)
		if (change.error) {
			this.log('warn', `${id}: ${change.error}`)
			return
		}
		if (!this.connection) return
		const result = await this.connection.send(change)
		if (!result.ok && result.status === 404 && change.path.startsWith('/api/rundown/')) {
			this.log('warn', 'this Vantrel has no rundown')
		}
	}
}

runEntrypoint(VantrelInstance, [])
