'use strict'
// Each action as the request that carries it out.

const { test } = require('node:test')
const assert = require('node:assert/strict')
const { changeFor, actionDefinitions } = require('../src/actions')
const { changeRequest, feedRequest, stateRequest, baseUrl } = require('../src/requests')
const { readState } = require('../src/state')
const { sampleState } = require('./sample_state')

const CONFIG = { host: '10.1.2.3', port: 8750, token: 'c0ffee00c0ffee00c0ffee00c0ffee00' }
const AUTH = { Authorization: 'Bearer c0ffee00c0ffee00c0ffee00c0ffee00' }
const BASE = 'http://10.1.2.3:8750'
const state90 = readState(sampleState({ programme_minutes: 90 }))

// [action, options, state, the URL it must POST to]
const cases = [
	['start_set', { at: '2026-12-14T20:00:00' }, null, '/api/start?at=2026-12-14T20%3A00%3A00'],
	['start_set', { at: ' 2026-12-14 20:00 ' }, null, '/api/start?at=2026-12-14+20%3A00'],
	['start_set', { at: '2026/12/14/20/0/0' }, null, '/api/start?at=2026%2F12%2F14%2F20%2F0%2F0'],
	['start_next_day', {}, null, '/api/start/next-day'],
	['length_set', { minutes: '90' }, null, '/api/length?minutes=90'],
	['length_set', { minutes: '0' }, null, '/api/length?minutes=0'],
	['length_set', { minutes: '10080' }, null, '/api/length?minutes=10080'],
	['length_adjust', { delta: 5 }, state90, '/api/length?minutes=95'],
	['length_adjust', { delta: -5 }, state90, '/api/length?minutes=85'],
	['length_adjust', { delta: -5 }, readState(sampleState({ programme_minutes: 3 })), '/api/length?minutes=0'],
	['length_adjust', { delta: 5 }, readState(sampleState({ programme_minutes: 10078 })), '/api/length?minutes=10080'],
	['autoreset', { on: 'on', wait: '' }, null, '/api/autoreset?on=1'],
	['autoreset', { on: 'off', wait: '' }, null, '/api/autoreset?on=0'],
	['autoreset', { on: 'on', wait: '45' }, null, '/api/autoreset?on=1&wait=45'],
	['autoreset', { on: 'keep', wait: '120' }, null, '/api/autoreset?wait=120'],
	['autoreset', { on: 'toggle', wait: '' }, readState(sampleState({ auto_reset: { on: true, wait: 30 } })), '/api/autoreset?on=0'],
	['autoreset', { on: 'toggle', wait: '' }, readState(sampleState({ auto_reset: { on: false, wait: 30 } })), '/api/autoreset?on=1'],
	['clock_show', {}, null, '/api/clock/show'],
	['clock_hide', {}, null, '/api/clock/hide'],
	['clock_toggle', {}, null, '/api/clock/toggle'],
	['rundown_next', {}, null, '/api/rundown/next'],
]

for (const [id, options, state, url] of cases) {
	test(`action ${id} ${JSON.stringify(options)} posts ${url} with the token`, () => {
		const change = changeFor(id, options, state)
		assert.equal(change.error, undefined)
		assert.deepStrictEqual(changeRequest(CONFIG, change), { method: 'POST', url: BASE + url, headers: AUTH })
	})
}

// [action, options, state]: nothing is sent, and the reason is given.
const refused = [
	['start_set', { at: '  ' }, null],
	['length_set', { minutes: '' }, null],
	['length_set', { minutes: '-5' }, null],
	['length_set', { minutes: '1.5' }, null],
	['length_set', { minutes: '10081' }, null],
	['length_set', { minutes: 'ninety' }, null],
	['length_adjust', { delta: 5 }, null],
	['length_adjust', { delta: 5 }, readState({ type: 'state', phase: 'before' })],
	['length_adjust', { delta: 2.5 }, state90],
	['autoreset', { on: 'keep', wait: '' }, null],
	['autoreset', { on: 'on', wait: '86401' }, null],
	['autoreset', { on: 'on', wait: 'soon' }, null],
	['autoreset', { on: 'toggle', wait: '' }, null],
	['no_such_action', {}, null],
]

for (const [id, options, state] of refused) {
	test(`action ${id} ${JSON.stringify(options)} is not sent`, () => {
		const change = changeFor(id, options, state)
		assert.equal(typeof change.error, 'string')
		assert.ok(change.error.length > 0)
		assert.equal(change.path, undefined)
	})
}

test('without a token no Authorization header is sent; the token never goes in the address', () => {
	const change = changeFor('clock_toggle', {}, null)
	assert.deepStrictEqual(changeRequest({ host: '127.0.0.1', port: 8750, token: '' }, change).headers, {})
	assert.deepStrictEqual(changeRequest({ host: '127.0.0.1', port: 8750, token: '  tok  ' }, change).headers, { Authorization: 'Bearer tok' })
	for (const request of [changeRequest(CONFIG, change), stateRequest(CONFIG), feedRequest(CONFIG)]) {
		assert.ok(!request.url.includes(CONFIG.token), request.url)
		assert.deepStrictEqual(request.headers, AUTH)
	}
})

test('addresses: the host and port configured, IPv6 in brackets, defaults when empty', () => {
	const cases = [
		[{ host: '192.168.1.20', port: 9000 }, 'http://192.168.1.20:9000'],
		[{ host: 'studio-pc', port: '8750' }, 'http://studio-pc:8750'],
		[{ host: '::1', port: 8750 }, 'http://[::1]:8750'],
		[{ host: '[fe80::1]', port: 8750 }, 'http://[fe80::1]:8750'],
		[{ host: '', port: undefined }, 'http://127.0.0.1:8750'],
		[{ host: ' 127.0.0.1 ', port: 70000 }, 'http://127.0.0.1:8750'],
	]
	for (const [config, url] of cases) assert.equal(baseUrl(config), url, JSON.stringify(config))
	assert.equal(feedRequest({ host: '10.0.0.9', port: 8751 }).url, 'ws://10.0.0.9:8751/ws')
	assert.equal(feedRequest({ host: '10.0.0.9', port: 8751, key: 'k y' }).url, 'ws://10.0.0.9:8751/ws?key=k%20y')
	assert.equal(stateRequest({ host: '10.0.0.9', port: 8751, key: 'abc' }).url, 'http://10.0.0.9:8751/api/state?key=abc')
	assert.equal(stateRequest({ host: '10.0.0.9', port: 8751 }).method, 'GET')
})

test('the definitions put variables into the texts and run the change', async () => {
	const ran = []
	const definitions = actionDefinitions(async (id, options) => ran.push([id, options]))
	for (const id of ['start_set', 'start_next_day', 'length_set', 'length_adjust', 'autoreset', 'clock_show', 'clock_hide', 'clock_toggle', 'rundown_next']) {
		assert.ok(definitions[id], id)
	}
	const context = { parseVariablesInString: async (text) => text.replace('$(internal:date)', '2026-12-14') }
	await definitions.start_set.callback({ options: { at: '$(internal:date)T20:00:00' } }, context)
	await definitions.length_adjust.callback({ options: { delta: -5 } }, context)
	assert.deepStrictEqual(ran, [
		['start_set', { at: '2026-12-14T20:00:00' }],
		['length_adjust', { delta: -5 }],
	])
	for (const [id, definition] of Object.entries(definitions)) {
		for (const option of definition.options) {
			if (option.type === 'dropdown') assert.ok(option.choices.some((c) => c.id === option.default), `${id}.${option.id}`)
		}
	}
})
