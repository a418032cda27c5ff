// Sends OSC to the program over UDP, with the npm package "osc" (from
// tests/osc/node_modules, through NODE_PATH):
//
//   node osc_send.js message HOST PORT ADDRESS [ARG...]
//     one message; each ARG is TYPE:VALUE (i:90, f:1.5, s:text) or T, F
//   node osc_send.js fuzz HOST PORT COUNT [SEED]
//     COUNT packets that make no change: random bytes, valid packets (of
//     messages the program refuses) cut short or with bytes changed, and
//     datagrams over the size a packet may have; at most 2,000 a second.
//     The same SEED gives the same packets. Prints how many of each kind.
//   node osc_send.js hex - - COUNT [SEED]
//     prints the packets fuzz would send, one hex line each (nothing is sent)
//
// HOST is 127.0.0.1, or the test's own veth address; nothing else.
"use strict";

const dgram = require("node:dgram");
const osc = require("osc");

const [mode, host, portText, ...rest] = process.argv.slice(2);
const port = Number(portText);
if (mode !== "hex" && !/^(127\.\d+\.\d+\.\d+|10\.231\.0\.[0-3])$/.test(host || "")) {
  console.error(`osc_send: ${host} is neither loopback nor the test's veth pair`);
  process.exit(2);
}

function argument(text) {
  if (text === "T" || text === "F") return { type: text };
  const colon = text.indexOf(":");
  const type = text.slice(0, colon);
  const value = text.slice(colon + 1);
  if (type === "i" || type === "f") return { type, value: Number(value) };
  if (type === "s") return { type, value };
  throw new Error(`osc_send: unknown argument ${text}`);
}

function send(socket, datagrams, done) {
  // Bounded: a batch of 20, then a rest of 10 ms.
  let next = 0;
  const batch = () => {
    const end = Math.min(next + 20, datagrams.length);
    let pending = end - next;
    if (pending === 0) return done();
    for (; next < end; ++next) {
      socket.send(datagrams[next], port, host, (error) => {
        if (error) {
          console.error(`osc_send: ${error.message}`);
          process.exit(1);
        }
        if (--pending === 0) setTimeout(batch, 10);
      });
    }
  };
  batch();
}

// A small generator (mulberry32): the same seed, the same packets.
function random(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function fuzz(count, seed) {
  const next = random(seed);
  const below = (n) => Math.floor(next() * n);
  const write = (packet) => Buffer.from(osc.writePacket(packet, { metadata: true }));
  // Messages the program takes apart and refuses: no change among them, and
  // none that hides or shows the clock.
  const refused = [
    { address: "/vantrel/length", args: [{ type: "s", value: "abc" }] },
    { address: "/vantrel/length", args: [{ type: "i", value: -5 }] },
    { address: "/vantrel/autoreset", args: [{ type: "s", value: "maybe" }] },
    { address: "/vantrel/autoreset/wait", args: [{ type: "f", value: 1.5 }] },
    { address: "/vantrel/nothing", args: [{ type: "i", value: 1 }] },
    { address: "/vantrel/length", args: [{ type: "b", value: Uint8Array.from([1, 2, 3, 4, 5]) }] },
    { address: "/other/desk/fader", args: [{ type: "f", value: 0.75 }] },
  ];
  const valid = refused.map((message) => write(message));
  valid.push(write({ timeTag: osc.timeTag(0), packets: refused.slice(0, 4) }));
  valid.push(write({ timeTag: osc.timeTag(0), packets: [{ timeTag: osc.timeTag(0), packets: refused.slice(4) }] }));
  const kinds = { random: 0, truncated: 0, mutated: 0, oversized: 0 };
  const datagrams = [];
  for (let i = 0; i < count; ++i) {
    const roll = below(100);
    let bytes;
    if (roll < 30) {
      kinds.random++;
      bytes = Buffer.alloc(below(96));
      for (let j = 0; j < bytes.length; ++j) bytes[j] = below(256);
      // Some look like the start of a message or a bundle.
      if (bytes.length > 8 && below(2)) bytes.write(below(2) ? "/vantrel/" : "#bundle\0", 0, "latin1");
    } else if (roll < 55) {
      kinds.truncated++;
      const whole = valid[below(valid.length)];
      bytes = whole.subarray(0, below(whole.length));
    } else if (roll < 99) {
      kinds.mutated++;
      bytes = Buffer.from(valid[below(valid.length)]);
      for (let changes = 1 + below(3); changes > 0; --changes) bytes[below(bytes.length)] = below(256);
    } else {
      kinds.oversized++;
      // Over the cap of 8 KiB, some up to the largest datagram UDP carries.
      bytes = Buffer.alloc(below(4) ? 8193 + below(8192) : 65507);
      valid[below(valid.length)].copy(bytes);
    }
    datagrams.push(bytes);
  }
  return { datagrams, kinds };
}

const socket = dgram.createSocket("udp4");
socket.on("error", (error) => {
  console.error(`osc_send: ${error.message}`);
  process.exit(1);
});
if (mode === "message") {
  const [address, ...args] = rest;
  const bytes = Buffer.from(osc.writePacket({ address, args: args.map(argument) }, { metadata: true }));
  send(socket, [bytes], () => socket.close());
} else if (mode === "fuzz") {
  const { datagrams, kinds } = fuzz(Number(rest[0]), Number(rest[1] || 20270103));
  send(socket, datagrams, () => {
    console.log(JSON.stringify({ sent: datagrams.length, ...kinds }));
    socket.close();
  });
} else if (mode === "hex") {
  for (const bytes of fuzz(Number(rest[0]), Number(rest[1] || 20270103)).datagrams) {
    console.log(bytes.toString("hex"));
  }
  socket.close();
} else {
  console.error("usage: osc_send.js message|fuzz HOST PORT ...");
  process.exit(2);
}
