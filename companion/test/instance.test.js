'use strict'
// The instance (src/main.js) with Companion's side stood in for: what it
// hands to Companion once it runs against the stand-in port.

const { test } = require('node:test')
const assert = require('node:assert/strict')
const base = require('@companion-module/base')
const { FakeVantrel } = require('./fake_vantrel')
const { loadInstanceClass } = require('./instance_stand_in')

const LIMIT_MS = 20000

async function until(what, condition) {
	const deadline = Date.now() + LIMIT_MS
	while (!condition()) {
		if (Date.now() > deadline) throw new Error(`waited ${LIMIT_MS / 1000} s for ${what}`)
		await new Promise((resolve) => setTimeout(resolve, 20))
	}
}

test('the instance shows the clock as variables and feedbacks, and its actions reach the port', async (t) => {
	const server = await new FakeVantrel().listen()
	t.after(() => server.close())
	const Instance = loadInstanceClass()
	assert.equal(typeof Instance, 'function')
	const instance = new Instance()
	t.after(() => instance.destroy())
	await instance.init({ host: '127.0.0.1', port: server.port }, true, { token: 'right-token', key: '' })

	const fields = instance.getConfigFields().map((field) => field.id)
	for (const id of ['host', 'port', 'token', 'key']) assert.ok(fields.includes(id), id)
	assert.ok(Object.keys(instance.presets).length >= 6)
	for (const preset of Object.values(instance.presets)) {
		for (const step of preset.steps) for (const action of step.down) assert.ok(instance.actions[action.actionId], action.actionId)
		for (const feedback of preset.feedbacks) assert.ok(instance.feedbacks[feedback.feedbackId], feedback.feedbackId)
	}

	await until('status ok', () => instance.statuses.at(-1)?.status === base.InstanceStatus.Ok)
	await until('the read-outs', () => /^19:59:\d\d$/.test(instance.values.readout_beijing ?? ''))
	assert.equal(instance.values.programme_minutes, 90)
	assert.equal(instance.values.connection, 'ok')
	const feedback = (options) => ({ options })
	assert.equal(instance.feedbacks.connection_lost.callback(feedback({})), false)
	assert.equal(instance.feedbacks.on_air.callback(feedback({})), false)

	const context = { parseVariablesInString: async (text) => text }
	await instance.actions.length_adjust.callback({ options: { delta: 5 } }, context)
	assert.deepStrictEqual(
		server.changes.filter((change) => change.status === 200).map((change) => [change.path, change.query, change.authorization]),
		[['/api/length', { minutes: '95' }, 'Bearer right-token']],
	)
	assert.equal(instance.values.programme_minutes, 95)
	assert.equal(instance.values.programme_length, '01:35:00')

	// A wrong token entered in the configuration shows as a connection failure.
	await instance.configUpdated({ host: '127.0.0.1', port: server.port }, { token: 'wrong-token', key: '' })
	await until('connection failure', () => instance.statuses.at(-1)?.status === base.InstanceStatus.ConnectionFailure)
	assert.match(instance.values.connection, /^connection_failure: /)
	assert.equal(instance.feedbacks.connection_lost.callback(feedback({})), true)
})
