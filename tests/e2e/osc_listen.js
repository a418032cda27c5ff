// Listens for OSC on 127.0.0.1 (UDP port argv[2]) with the npm package "osc"
// and writes each message as a line of JSON to argv[3]:
// {"address": "/vantrel/event/start", "args": [...]}. Prints "ready" once
// it listens.
const fs = require('fs');
const osc = require('osc');

const [port, out] = [Number(process.argv[2]), process.argv[3]];
const udp = new osc.UDPPort({ localAddress: '127.0.0.1', localPort: port, metadata: false });
udp.on('message', (message) => {
  fs.appendFileSync(out, JSON.stringify({ address: message.address, args: message.args }) + '\n');
});
udp.on('ready', () => console.log('ready'));
udp.on('error', (error) => console.error(`osc_listen: ${error.message}`));
udp.open();
