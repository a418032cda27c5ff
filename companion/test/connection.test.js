'use strict'
// The connection against a stand-in for Vantrel's port on 127.0.0.1 (a real
// WebSocket and HTTP server): states arrive, changes carry the token, a wrong
// token shows as a connection failure, a dropped feed comes back.
// Every wait is for the event meant, with a wide limit.

const { test } = require('node:test')
const assert = require('node:assert/strict')
const net = require('node:net')
const { VantrelConnection } = require('../src/connection')
const { variablesFromState } = require('../src/state')
const { changeFor } = require('../src/actions')
const { FakeVantrel } = require('./fake_vantrel')

const LIMIT_MS = 20000
// Short waits between tries keep the test quick; the feed is taken as dead
// only after three seconds without a word (the fake speaks every second).
const FAST = { firstRetryMs: 50, maxRetryMs: 400, silenceMs: 3000, probeMs: 200 }

async function until(what, condition) {
	const deadline = Date.now() + LIMIT_MS
	while (!condition()) {
		if (Date.now() > deadline) throw new Error(`waited ${LIMIT_MS / 1000} s for ${what}`)
		await new Promise((resolve) => setTimeout(resolve, 20))
	}
}

// Starts a connection and records what it reports.
function connect(t, config, options = FAST) {
	const connection = new VantrelConnection(config, options)
	const seen = { statuses: [], states: [], logs: [] }
	connection.on('status', (status, message) => seen.statuses.push({ status, message }))
	connection.on('state', (state) => seen.states.push(state))
	connection.on('log', (level, message) => seen.logs.push(`${level}: ${message}`))
	connection.start()
	t.after(() => connection.stop())
	return { connection, seen }
}

async function fake(t, options) {
	const server = await new FakeVantrel(options).listen()
	t.after(() => server.close())
	return server
}

const statusIs = (connection, status) => () => connection.status.status === status

test('the states arrive every second and become variables; the feed is kept heard', async (t) => {
	const server = await fake(t)
	const { connection, seen } = connect(t, { host: '127.0.0.1', port: server.port, token: 'right-token' })
	await until('status ok', statusIs(connection, 'ok'))
	assert.equal(connection.status.message, null)
	assert.deepStrictEqual(
		seen.statuses.map((s) => s.status),
		['connecting', 'ok'],
	)
	await until('three states', () => new Set(seen.states.map((s) => s.readouts.beijing)).size >= 3)
	const values = variablesFromState(seen.states.at(-1))
	assert.match(values.readout_beijing, /^19:59:\d\d$/)
	assert.equal(values.programme_minutes, 90)
	assert.equal(values.start_caption, '距离开始')
	await until('probes at the server', () => server.probes >= 2)
	// Asking whether the token is right changed nothing.
	assert.ok(server.changes.every((change) => change.status !== 200), JSON.stringify(server.changes))
	assert.equal(server.minutes, 90)
})

test('an action reaches the port with the token and its answer is shown at once', async (t) => {
	const server = await fake(t)
	const { connection, seen } = connect(t, { host: '127.0.0.1', port: server.port, token: 'right-token' })
	await until('status ok', statusIs(connection, 'ok'))

	const result = await connection.send(changeFor('length_set', { minutes: '95' }, null))
	assert.equal(result.ok, true, result.error)
	assert.equal(result.state.programmeMinutes, 95)
	assert.equal(seen.states.at(-1).programmeMinutes, 95)
	const done = server.changes.filter((change) => change.status === 200)
	assert.deepStrictEqual(done, [
		{ method: 'POST', path: '/api/length', query: { minutes: '95' }, authorization: 'Bearer right-token', status: 200 },
	])

	const toggled = await connection.send(changeFor('clock_toggle', {}, null))
	assert.equal(toggled.ok, true)
	assert.equal(toggled.state.clockShown, false)
	assert.equal(server.changes.at(-1).path, '/api/clock/toggle')
	assert.equal(server.changes.at(-1).authorization, 'Bearer right-token')
	assert.equal(connection.status.status, 'ok')
})

for (const feedNeedsToken of [false, true]) {
	const how = feedNeedsToken ? 'the feed refused (401)' : 'the feed open, the changes refused (403)'
	test(`a wrong token shows as a connection failure: ${how}`, async (t) => {
		const server = await fake(t, { feedNeedsToken })
		const { connection, seen } = connect(t, { host: '127.0.0.1', port: server.port, token: 'wrong-token' })
		await until('connection failure', statusIs(connection, 'connection_failure'))
		assert.match(connection.status.message, /refused/)
		assert.ok(!seen.statuses.some((s) => s.status === 'ok'), JSON.stringify(seen.statuses))

		const result = await connection.send(changeFor('length_set', { minutes: '30' }, null))
		assert.equal(result.ok, false)
		assert.equal(result.status, 403)
		assert.equal(server.minutes, 90)
		assert.ok(server.changes.every((change) => change.status !== 200))
		assert.equal(connection.status.status, 'connection_failure')

		// The token put right at Vantrel's end is taken at the next connection.
		server.token = 'wrong-token'
		if (!feedNeedsToken) server.dropFeeds()
		await until('status ok', statusIs(connection, 'ok'))
	})
}

test('without a token the feed is read and the status says changes are refused', async (t) => {
	const server = await fake(t)
	const { connection, seen } = connect(t, { host: '127.0.0.1', port: server.port, token: '' })
	await until('status ok', statusIs(connection, 'ok'))
	assert.match(connection.status.message, /no token/)
	await until('a state', () => seen.states.length >= 1)
	const result = await connection.send(changeFor('clock_hide', {}, null))
	assert.equal(result.status, 401)
	assert.match(result.error, /token/)
	assert.equal(connection.status.status, 'ok')
})

test('a dropped feed is connected again by itself', async (t) => {
	const server = await fake(t)
	const { connection, seen } = connect(t, { host: '127.0.0.1', port: server.port, token: 'right-token' })
	await until('status ok', statusIs(connection, 'ok'))
	assert.equal(server.feeds, 1)
	assert.ok(!seen.statuses.some((s) => s.status === 'disconnected'))

	server.dropFeeds()
	await until('disconnected', () => seen.statuses.some((s) => s.status === 'disconnected'))
	const lost = seen.statuses.findIndex((s) => s.status === 'disconnected')
	assert.match(seen.statuses[lost].message, /connection lost/)
	await until('ok again', () => seen.statuses.slice(lost).some((s) => s.status === 'ok'))
	assert.ok(server.feeds >= 2, JSON.stringify(seen.statuses) + server.feeds)
	const before = seen.states.length
	await until('states on the new connection', () => seen.states.length >= before + 2)

	// and again: it does not give up
	server.dropFeeds()
	await until('a third connection', () => server.feeds >= 3)
	await until('ok again', statusIs(connection, 'ok'))
})

test('a feed that falls silent is dropped and connected again', async (t) => {
	const server = await fake(t, { silent: true })
	const { connection, seen } = connect(t, { host: '127.0.0.1', port: server.port, token: 'right-token' }, { ...FAST, silenceMs: 300 })
	await until('three connections', () => server.feeds >= 3)
	assert.equal(seen.states.length, 0)
	assert.notEqual(connection.status.status, 'ok')
})

test('Vantrel not there: a connection failure, then connected once it listens', async (t) => {
	// A port nobody listens on: taken from the system, then let go.
	const probe = net.createServer()
	await new Promise((resolve) => probe.listen(0, '127.0.0.1', resolve))
	const port = probe.address().port
	await new Promise((resolve) => probe.close(resolve))

	const { connection } = connect(t, { host: '127.0.0.1', port, token: 'right-token' })
	await until('connection failure', statusIs(connection, 'connection_failure'))
	assert.match(connection.status.message, /ECONNREFUSED/)

	const server = new FakeVantrel()
	t.after(() => server.close())
	await new Promise((resolve) => server.server.listen(port, '127.0.0.1', resolve))
	await until('status ok', statusIs(connection, 'ok'))
})

test('stopped, it lets go of the feed and tries no more', async (t) => {
	const server = await fake(t)
	const { connection, seen } = connect(t, { host: '127.0.0.1', port: server.port, token: 'right-token' })
	await until('status ok', statusIs(connection, 'ok'))
	connection.stop()
	assert.equal(connection.status.status, 'disconnected')
	assert.equal(seen.statuses.at(-1).status, 'disconnected')
	assert.equal(connection.ws, null)
	assert.equal(connection.retryTimer, null)
	await until('the feed closed at the server', () => server.wss.clients.size === 0)
	assert.equal(connection.retryTimer, null)
	assert.equal(server.feeds, 1)
})
