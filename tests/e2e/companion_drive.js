'use strict'
// Drives the Companion module's instance (companion/src/main.js, with
// Companion's side stood in for) against the program's control port.
//   node companion_drive.js run   PORT TOKEN   the variables arrive every second, then "next day"
//   node companion_drive.js wrong PORT TOKEN   a wrong token shows as a connection failure
// Prints what it saw; exits non-zero when it did not see it within the limit.

const path = require('node:path')
const companion = path.join(__dirname, '..', '..', 'companion')
const base = require(path.join(companion, 'node_modules', '@companion-module', 'base'))
const { loadInstanceClass } = require(path.join(companion, 'test', 'instance_stand_in'))

const LIMIT_MS = 30000
const [mode, port, token] = process.argv.slice(2)

async function until(what, condition) {
	const deadline = Date.now() + LIMIT_MS
	while (!condition()) {
		if (Date.now() > deadline) throw new Error(`waited ${LIMIT_MS / 1000} s for ${what}`)
		await new Promise((resolve) => setTimeout(resolve, 20))
	}
}

async function main() {
	const Instance = loadInstanceClass()
	const instance = new Instance()
	await instance.init({ host: '127.0.0.1', port: Number(port) }, true, { token, key: '' })
	try {
		if (mode === 'wrong') {
			await until('a connection failure', () => instance.statuses.at(-1)?.status === base.InstanceStatus.ConnectionFailure)
			console.log(`connection failure: ${instance.statuses.at(-1).message}`)
			return
		}
		await until('status ok', () => instance.statuses.at(-1)?.status === base.InstanceStatus.Ok)
		// Three seconds in a row as the clock shows them, each from the feed.
		const seen = []
		await until('three seconds of the clock', () => {
			const shown = instance.values.readout_beijing
			if (shown && shown !== seen.at(-1)) seen.push(shown)
			return seen.length >= 4
		})
		const seconds = seen.map((text) => text.split(':').reduce((total, part) => total * 60 + Number(part), 0))
		for (let i = 2; i < seconds.length; i++) {
			const step = (seconds[i] - seconds[i - 1] + 86400) % 86400
			if (step !== 1) throw new Error(`the read-out went ${seen[i - 1]} -> ${seen[i]}, not one second on`)
		}
		console.log(`variables every second: ${seen.slice(1).join(' ')}; start ${instance.values.start_setting}`)
		const context = { parseVariablesInString: async (text) => text }
		const before = instance.values.start_setting
		await instance.actions.start_next_day.callback({ options: {} }, context)
		await until('the start moved', () => instance.values.start_setting !== before)
		console.log(`next day: start ${before} -> ${instance.values.start_setting}`)
	} finally {
		await instance.destroy()
	}
}

main().then(
	() => process.exit(0),
	(error) => {
		console.error(`FAIL: ${error.message}`)
		process.exit(1)
	},
)
