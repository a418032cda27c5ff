'use strict'
// A stand-in for Vantrel's control port on 127.0.0.1, for the connection's
// tests: the feed /ws pushes a state on connecting and every second, and the
// changes are taken over HTTP as the port takes them (token in the query or as
// Bearer; 401 without it, 403 with a wrong one, checked before the values).
//
// feedNeedsToken: the feed's handshake is refused with 401 without the right
// token (as with a view key set); otherwise reading is open, as by default.
// silent: the feed is accepted but never sent anything.

const http = require('node:http')
const { WebSocketServer } = require('ws')
const { sampleState } = require('./sample_state')

class FakeVantrel {
	constructor({ token = 'right-token', feedNeedsToken = false, silent = false } = {}) {
		this.token = token
		this.feedNeedsToken = feedNeedsToken
		this.silent = silent
		this.changes = [] // every change request that arrived: { method, path, query, authorization, status }
		this.feeds = 0 // feed connections accepted
		this.probes = 0
		this.minutes = 90
		this.clockShown = true
		this.tick = 0
		this.server = http.createServer((request, response) => this.answer(request, response))
		this.wss = new WebSocketServer({ noServer: true })
		this.server.on('upgrade', (request, socket, head) => this.upgrade(request, socket, head))
		this.timer = setInterval(() => this.push(), 1000)
	}

	async listen() {
		await new Promise((resolve) => this.server.listen(0, '127.0.0.1', resolve))
		this.port = this.server.address().port
		return this
	}

	state() {
		const s = this.tick % 60
		return sampleState({
			programme_minutes: this.minutes,
			clock_shown: this.clockShown,
			readouts: { beijing: `19:59:${String(s).padStart(2, '0')}`, start_caption: '距离开始', start: '00:00:30', end: '01:30:30' },
			unix_ms: 1797249537000 + this.tick * 1000,
		})
	}

	push() {
		this.tick += 1
		if (this.silent) return
		const text = JSON.stringify(this.state())
		for (const client of this.wss.clients) client.send(text)
	}

	tokenOf(request, query) {
		const inQuery = query.get('token')
		if (inQuery !== null) return inQuery
		const match = /^Bearer\s+(.+)$/i.exec(request.headers.authorization ?? '')
		return match ? match[1].trim() : null
	}

	upgrade(request, socket, head) {
		const url = new URL(request.url, 'http://127.0.0.1')
		if (url.pathname !== '/ws') return socket.destroy()
		if (this.feedNeedsToken && this.tokenOf(request, url.searchParams) !== this.token) {
			const body = JSON.stringify({ status: 401, error: 'a key is needed' })
			socket.end(
				`HTTP/1.1 401 Unauthorized\r\nContent-Type: application/json\r\nContent-Length: ${Buffer.byteLength(body)}\r\nConnection: close\r\n\r\n${body}`,
			)
			return
		}
		this.wss.handleUpgrade(request, socket, head, (ws) => {
			this.feeds += 1
			ws.on('message', (data) => {
				if (JSON.parse(data.toString()).type === 'probe') this.probes += 1
			})
			if (!this.silent) ws.send(JSON.stringify(this.state()))
		})
	}

	answer(request, response) {
		const url = new URL(request.url, 'http://127.0.0.1')
		const reply = (status, body) => {
			response.writeHead(status, { 'Content-Type': 'application/json; charset=utf-8' })
			response.end(JSON.stringify(body))
		}
		if (url.pathname === '/api/state') return reply(200, this.state())
		const routes = ['/api/start', '/api/start/next-day', '/api/length', '/api/autoreset', '/api/clock/show', '/api/clock/hide', '/api/clock/toggle']
		if (!routes.includes(url.pathname)) return reply(404, { status: 404, error: 'no such route' })
		const token = this.tokenOf(request, url.searchParams)
		const record = {
			method: request.method,
			path: url.pathname,
			query: Object.fromEntries(url.searchParams),
			authorization: request.headers.authorization ?? null,
		}
		const refuse = (status, error) => {
			this.changes.push({ ...record, status })
			reply(status, { status, error })
		}
		if (token === null) return refuse(401, 'a token is needed')
		if (token !== this.token) return refuse(403, 'wrong token')
		if (url.pathname === '/api/length') {
			const minutes = url.searchParams.get('minutes')
			if (minutes === null) return refuse(400, 'missing parameter: minutes')
			this.minutes = Number(minutes)
		}
		if (url.pathname === '/api/clock/toggle') this.clockShown = !this.clockShown
		this.changes.push({ ...record, status: 200 })
		reply(200, this.state())
	}

	// Cuts every feed, as a network that drops.
	dropFeeds() {
		for (const client of this.wss.clients) client.terminate()
	}

	async close() {
		clearInterval(this.timer)
		this.dropFeeds()
		this.wss.close()
		this.server.closeAllConnections()
		await new Promise((resolve) => this.server.close(resolve))
	}
}

module.exports = { FakeVantrel }
