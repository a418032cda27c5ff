'use strict'
// Where the module talks to: the control port's address from the
// configuration, and a change as the HTTP request that carries it out.
//
// The token goes in the Authorization header (Bearer), never in the address,
// so that it shows in no log of addresses. The view key, when Vantrel is set
// to ask for one, goes in the address as the browser view's does (?key=).

const DEFAULT_PORT = 8750

function hostPart(host) {
	const name = String(host ?? '').trim() || '127.0.0.1'
	return name.includes(':') && !name.startsWith('[') ? `[${name}]` : name
}

function portOf(config) {
	const port = Number(config.port)
	return Number.isInteger(port) && port >= 1 && port <= 65535 ? port : DEFAULT_PORT
}

function baseUrl(config) {
	return `http://${hostPart(config.host)}:${portOf(config)}`
}

function withKey(path, config) {
	const key = String(config.key ?? '').trim()
	if (!key) return path
	return `${path}${path.includes('?') ? '&' : '?'}key=${encodeURIComponent(key)}`
}

function authHeaders(config) {
	const token = String(config.token ?? '').trim()
	return token ? { Authorization: `Bearer ${token}` } : {}
}

// The feed's address and the headers of its handshake.
function feedRequest(config) {
	return {
		url: `ws://${hostPart(config.host)}:${portOf(config)}${withKey('/ws', config)}`,
		headers: authHeaders(config),
	}
}

// The request for GET /api/state.
function stateRequest(config) {
	return { method: 'GET', url: baseUrl(config) + withKey('/api/state', config), headers: authHeaders(config) }
}

// A change ({ path, query }) as its request: POST, the values in the query
// string as the control port takes them, the token in the header.
function changeRequest(config, change) {
	const query = new URLSearchParams()
	for (const [name, value] of Object.entries(change.query ?? {})) query.append(name, String(value))
	const text = query.toString()
	return {
		method: 'POST',
		url: baseUrl(config) + change.path + (text ? `?${text}` : ''),
		headers: authHeaders(config),
	}
}

// A change that is refused for its parameters, never carried out: the port
// checks the token before the values, so the answer tells whether the token
// is right (400) or not (401, 403) without changing anything.
const TOKEN_CHECK = { path: '/api/length', query: {} }

module.exports = { DEFAULT_PORT, baseUrl, feedRequest, stateRequest, changeRequest, authHeaders, TOKEN_CHECK }
