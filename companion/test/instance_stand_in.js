'use strict'
// Companion's side stood in for: the instance (src/main.js) loaded with an
// InstanceBase that records what it is given, for the module's tests and the
// end-to-end test against the program.

const Module = require('node:module')
const base = require('@companion-module/base')

// Companion's side: records what the instance gives it.
class FakeInstanceBase {
	constructor() {
		this.label = 'vantrel'
		this.values = {}
		this.statuses = []
		this.checked = 0
		this.logs = []
	}
	setVariableDefinitions(definitions) {
		this.variableDefinitions = definitions
	}
	setVariableValues(values) {
		Object.assign(this.values, values)
	}
	setFeedbackDefinitions(definitions) {
		this.feedbacks = definitions
	}
	setActionDefinitions(definitions) {
		this.actions = definitions
	}
	setPresetDefinitions(definitions) {
		this.presets = definitions
	}
	checkFeedbacks() {
		this.checked += 1
	}
	updateStatus(status, message) {
		this.statuses.push({ status, message })
	}
	log(level, message) {
		this.logs.push(`${level}: ${message}`)
	}
}

function loadInstanceClass() {
	let captured = null
	const fakeBase = { ...base, InstanceBase: FakeInstanceBase, runEntrypoint: (factory) => (captured = factory) }
	const originalLoad = Module._load
	Module._load = function (request, ...rest) {
		if (request === '@companion-module/base') return fakeBase
		return originalLoad.call(this, request, ...rest)
	}
	try {
		delete require.cache[require.resolve('../src/main.js')]
		require('../src/main.js')
	} finally {
		Module._load = originalLoad
	}
	return captured
}

module.exports = { FakeInstanceBase, loadInstanceClass }
