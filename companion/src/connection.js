'use strict'
// The connection to one Vantrel: its feed (the WebSocket /ws, which pushes the
// state each second and at every change) kept open, reconnecting by itself
// after doubling waits, and its changes sent over HTTP.
//
// Events:
//   'state'  (model, raw)      a state arrived (from the feed or a change's answer)
//   'status' (status, message) the connection's status changed; status is one
//                              of Companion's: 'ok', 'connecting',
//                              'disconnected', 'connection_failure'
//   'log'    (level, message)
//
// Whether the token is right is asked at every connection, without changing
// anything: a change with no values is refused for the missing value (400)
// when the token is right and for the token (401, 403) when it is not, as the
// port checks the token first. A wrong token shows as a connection failure
// until a connection finds it right.

const { EventEmitter } = require('node:events')
const WebSocket = require('ws')
const { readState } = require('./state')
const { feedRequest, changeRequest, TOKEN_CHECK } = require('./requests')

const DEFAULTS = {
	firstRetryMs: 250, // the first wait after a connection is lost
	maxRetryMs: 5000, // waits double up to this
	silenceMs: 6000, // a feed that says nothing this long is taken as dead
	probeMs: 2000, // a probe this often keeps the feed heard (the port drops the feed heard from least recently when it is full)
	handshakeMs: 5000,
	requestMs: 8000, // a change may wait up to 5 s for the clock
}

async function errorText(response) {
	try {
		const body = await response.json()
		if (body && typeof body.error === 'string') return body.error
	} catch {
		// not JSON: the status says it
	}
	return `HTTP ${response.status}`
}

class VantrelConnection extends EventEmitter {
	constructor(config, options = {}) {
		super()
		this.config = { ...config }
		this.options = { ...DEFAULTS, ...options }
		this.fetch = options.fetch ?? globalThis.fetch
		this.ws = null
		this.stopped = true
		this.retryMs = this.options.firstRetryMs
		this.retryTimer = null
		this.silenceTimer = null
		this.probeTimer = null
		this.live = false // the feed is open and a state has come through it
		this.everLive = false
		this.tokenRefusal = null // why the token was refused, while it is
		this.tokenChecked = false // the token was asked about on this connection
		this.lastError = null // why the last try failed, when not for the token
		this.state = null
		this.current = { status: null, message: null }
	}

	get status() {
		return { ...this.current }
	}

	start() {
		if (!this.stopped) return
		this.stopped = false
		this.updateStatus()
		this.connect()
	}

	stop() {
		this.stopped = true
		clearTimeout(this.retryTimer)
		this.retryTimer = null
		this.dropFeed()
	}

	connect() {
		if (this.stopped) return
		this.retryTimer = null
		this.tokenChecked = false
		const { url, headers } = feedRequest(this.config)
		let ws
		try {
			ws = new WebSocket(url, {
				headers,
				handshakeTimeout: this.options.handshakeMs,
				perMessageDeflate: false,
				followRedirects: false,
				maxPayload: 1 << 20,
			})
		} catch (error) {
			this.emit('log', 'error', `cannot connect to ${url}: ${error.message}`)
			this.lastError = error.message
			this.scheduleRetry()
			return
		}
		this.ws = ws
		this.handshakeRefused = false
		ws.on('unexpected-response', (request, response) => {
			const chunks = []
			response.on('data', (chunk) => {
				if (chunks.length < 8) chunks.push(chunk)
			})
			response.on('end', () => {
				let message = `HTTP ${response.statusCode}`
				try {
					const body = JSON.parse(Buffer.concat(chunks).toString('utf8'))
					if (typeof body.error === 'string') message = body.error
				} catch {
					// not JSON
				}
				if (this.ws !== ws) return
				this.handshakeRefused = true
				if (response.statusCode === 401 || response.statusCode === 403) {
					this.tokenRefusal = `the feed was refused: ${message}`
				} else {
					this.lastError = `the feed was refused: ${message}`
				}
				this.emit('log', 'warn', `${url}: ${response.statusCode} ${message}`)
				ws.terminate()
			})
			response.on('error', () => ws.terminate())
		})
		ws.on('open', () => {
			if (this.ws !== ws) return
			this.heard()
			this.probeTimer = setInterval(() => this.probe(), this.options.probeMs)
			this.checkToken()
		})
		ws.on('message', (data, isBinary) => {
			if (this.ws !== ws || isBinary) return
			this.heard()
			let message
			try {
				message = JSON.parse(data.toString('utf8'))
			} catch {
				return
			}
			if (message?.type !== 'state') return
			const state = readState(message)
			if (!state) return
			if (!this.live) {
				this.live = true
				this.everLive = true
				this.lastError = null
				this.retryMs = this.options.firstRetryMs
				this.emit('log', 'info', `connected to ${url}`)
			}
			this.state = state
			this.updateStatus()
			this.emit('state', state, message)
		})
		ws.on('error', (error) => {
			if (this.ws !== ws) return
			if (!this.handshakeRefused) this.lastError = error.cause?.message ?? error.message
			this.emit('log', 'debug', `feed: ${error.message}`)
		})
		ws.on('close', () => {
			if (this.ws !== ws) return
			if (this.live) this.emit('log', 'warn', 'the feed was closed')
			this.dropFeed()
			this.scheduleRetry()
		})
	}

	heard() {
		clearTimeout(this.silenceTimer)
		const ws = this.ws
		this.silenceTimer = setTimeout(() => {
			if (this.ws !== ws) return
			this.emit('log', 'warn', 'the feed fell silent: connecting again')
			ws.terminate()
		}, this.options.silenceMs)
	}

	probe() {
		if (this.ws?.readyState === WebSocket.OPEN) {
			this.ws.send(JSON.stringify({ type: 'probe', client_send: Date.now() }))
		}
	}

	dropFeed() {
		clearTimeout(this.silenceTimer)
		clearInterval(this.probeTimer)
		this.silenceTimer = null
		this.probeTimer = null
		const ws = this.ws
		this.ws = null
		this.live = false
		if (ws) {
			ws.removeAllListeners('message')
			ws.on('error', () => {})
			if (ws.readyState !== WebSocket.CLOSED) ws.terminate()
		}
		this.updateStatus()
	}

	scheduleRetry() {
		if (this.stopped || this.retryTimer) return
		const wait = this.retryMs
		this.retryMs = Math.min(this.options.maxRetryMs, this.retryMs * 2)
		this.retryTimer = setTimeout(() => this.connect(), wait)
		this.updateStatus()
	}

	async checkToken() {
		if (!this.hasToken()) {
			this.tokenRefusal = null
			this.updateStatus()
			return
		}
		const ws = this.ws
		const result = await this.send(TOKEN_CHECK, { quiet: true })
		if (this.ws !== ws) return
		// 400: refused for the missing value, so the token was taken; 401 and
		// 403 are taken in send(); anything else does not tell.
		if (result.status === 400) this.tokenAccepted()
		else if (result.status !== 401 && result.status !== 403) this.emit('log', 'warn', `the token could not be checked: ${result.error}`)
		this.tokenChecked = true
		this.updateStatus()
	}

	hasToken() {
		return String(this.config.token ?? '').trim() !== ''
	}

	tokenAccepted() {
		if (this.tokenRefusal === null) return
		this.tokenRefusal = null
		this.emit('log', 'info', 'the token is accepted')
		this.updateStatus()
	}

	// Sends a change ({ path, query } from changeFor); resolves to
	// { ok, status, error, state } and never rejects.
	async send(change, { quiet = false } = {}) {
		const request = changeRequest(this.config, change)
		let response
		try {
			response = await this.fetch(request.url, {
				method: request.method,
				headers: request.headers,
				redirect: 'error',
				signal: AbortSignal.timeout(this.options.requestMs),
			})
		} catch (error) {
			const text = error.name === 'TimeoutError' ? 'no answer in time' : (error.cause?.message ?? error.message)
			if (!quiet) this.emit('log', 'error', `${change.path}: ${text}`)
			return { ok: false, status: 0, error: text }
		}
		if (response.status === 200) {
			this.tokenAccepted()
			let raw = null
			try {
				raw = await response.json()
			} catch {
				// a change carried out whose answer could not be read: the feed brings the state
			}
			const state = readState(raw)
			if (state && !this.stopped) {
				this.state = state
				this.emit('state', state, raw)
			}
			return { ok: true, status: 200, error: null, state }
		}
		const error = await errorText(response)
		if ((response.status === 401 || response.status === 403) && this.hasToken()) {
			this.tokenRefusal = `changes are refused: ${error}`
			this.emit('log', 'error', `${change.path}: ${response.status} ${error}`)
			this.updateStatus()
		} else if (!quiet) {
			this.emit('log', 'error', `${change.path}: ${response.status} ${error}`)
		}
		return { ok: false, status: response.status, error, state: null }
	}

	updateStatus() {
		let status
		let message = null
		if (this.stopped) {
			status = 'disconnected'
		} else if (this.tokenRefusal) {
			status = 'connection_failure'
			message = this.tokenRefusal
		} else if (this.live && (this.tokenChecked || !this.hasToken())) {
			// with a token, only once it is known not to be refused
			status = 'ok'
			if (!this.hasToken()) message = 'no token: reading only, changes are refused'
		} else if (this.everLive && !this.live) {
			status = 'disconnected'
			message = 'connection lost: connecting again' + (this.lastError ? ` (${this.lastError})` : '')
		} else if (this.lastError) {
			status = 'connection_failure'
			message = `${this.lastError}: trying again`
		} else {
			status = 'connecting'
		}
		if (status === this.current.status && message === this.current.message) return
		this.current = { status, message }
		this.emit('status', status, message)
	}
}

module.exports = { VantrelConnection, DEFAULTS }
