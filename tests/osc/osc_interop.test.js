// The program's OSC reader and writer (through osc_tool, built natively)
// against the npm package "osc": packets written by the one are read by the
// other as the same, both ways, messages and bundles, every type the program
// takes; what the program writes is byte for byte what "osc" writes; and
// messages from an "osc" client, with the types it picks itself, make the
// changes the control port makes.
//
// VANTREL_OSC_TOOL names the tool (ctest sets it); "osc" is installed into
// tests/osc/node_modules by tools/install-deps.sh.

"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const path = require("node:path");
const { spawnSync } = require("node:child_process");

let osc;
let Long;
try {
  osc = require("osc");
  Long = require("long");
} catch (error) {
  throw new Error(`the npm package "osc" is missing from ${path.join(__dirname, "node_modules")}: ` +
                  `run tools/install-deps.sh (${error.message})`);
}

const tool = process.env.VANTREL_OSC_TOOL;
if (!tool) throw new Error("VANTREL_OSC_TOOL must name osc_tool");

// One answer per line; all lines in one run of the tool.
function runTool(lines) {
  const result = spawnSync(tool, [], { input: lines.join("\n") + "\n", encoding: "utf8" });
  assert.equal(result.status, 0, result.stderr);
  const answers = result.stdout.trimEnd().split("\n").map((line) => JSON.parse(line));
  assert.equal(answers.length, lines.length);
  return answers;
}

const hex = (bytes) => Buffer.from(bytes).toString("hex");

// The cases in a neutral form: blobs as hex, int64 as decimal text, time tags
// as [seconds, fraction]; T F N I without a value.
const msg = (address, ...args) => ({ address, args });
const bundle = (timeTag, ...packets) => ({ timeTag, packets });
const a = (type, value) => (value === undefined ? { type } : { type, value });

const cases = {
  "a change": msg("/vantrel/length", a("i", 90)),
  "no arguments": msg("/vantrel/clock/toggle"),
  "ints": msg("/i", a("i", 0), a("i", -1), a("i", 2147483647), a("i", -2147483648)),
  "floats": msg("/f", a("f", 440), a("f", 1.5), a("f", -0.25), a("f", 3.4028234663852886e38),
                a("f", 1.401298464324817e-45)),
  "rounded float": msg("/f", a("f", 1.234)),
  "strings": msg("/s", a("s", ""), a("s", "a"), a("s", "abc"), a("s", "abcd"),
                 a("s", "2026-12-14T20:00:00")),
  "UTF-8 string": msg("/s", a("s", "演播室 Studio 1")),
  "blobs": msg("/b", a("b", ""), a("b", "01"), a("b", "01020304"), a("b", "0102030405"),
               a("b", "00".repeat(257))),
  "int64": msg("/h", a("h", "0"), a("h", "-1"), a("h", "9223372036854775807"),
               a("h", "-9223372036854775808"), a("h", "4294967296")),
  "doubles": msg("/d", a("d", 1e300), a("d", -0.5), a("d", 5e-324)),
  "flags, nil, impulse": msg("/t", a("T"), a("F"), a("N"), a("I")),
  "every type": msg("/vantrel/every", a("i", 7), a("f", 2.5), a("s", "x"), a("b", "ff"),
                    a("h", "-42"), a("d", 0.1), a("T"), a("F"), a("N"), a("I")),
  "long address": msg("/vantrel/" + "x".repeat(120)),
  "empty bundle": bundle([0, 1]),
  "bundle": bundle([3974400000, 2147483648], msg("/vantrel/clock/show"),
                   msg("/vantrel/length", a("s", "45"))),
  "nested bundles": bundle([0, 1], msg("/first", a("i", 1)),
                           bundle([0, 2], msg("/inner", a("f", 0.5)), bundle([5, 6])),
                           msg("/last", a("T"))),
};

function toNpm(packet) {
  if (packet.address !== undefined) {
    return {
      address: packet.address,
      args: packet.args.map(({ type, value }) => {
        if (type === "b") return { type, value: Uint8Array.from(Buffer.from(value, "hex")) };
        if (type === "h") return { type, value: Long.fromString(value) };
        return value === undefined ? { type } : { type, value };
      }),
    };
  }
  return { timeTag: { raw: packet.timeTag }, packets: packet.packets.map(toNpm) };
}

function toTool(packet) {
  if (packet.address !== undefined) return packet;
  return { timeTag: { raw: packet.timeTag }, packets: packet.packets.map(toTool) };
}

// A packet as read, by "osc" or the tool, in the neutral form.
function neutral(packet) {
  if (packet.address !== undefined) {
    return {
      address: packet.address,
      args: packet.args.map(({ type, value }) => {
        if ("TFNI".includes(type)) return { type };
        if (type === "b") return { type, value: typeof value === "string" ? value : hex(value) };
        if (type === "h") return { type, value: value.toString() };
        if (type === "f") return { type, value: Math.fround(value) };
        return { type, value };
      }),
    };
  }
  return { timeTag: [...packet.timeTag.raw], packets: packet.packets.map(neutral) };
}

// What the packet should read as: floats as float32 holds them.
const expected = (packet) => neutral(toTool(packet));

const npmWrite = (packet) => osc.writePacket(toNpm(packet), { metadata: true });
// A copy: "osc" reads blobs from the start of the buffer underneath, which for
// a pooled Buffer is not where the packet starts.
const npmRead = (bytes) => osc.readPacket(Uint8Array.from(bytes), { metadata: true });

test("what osc writes, the program reads as the same packet", () => {
  const names = Object.keys(cases);
  const answers = runTool(names.map((name) => `decode ${hex(npmWrite(cases[name]))}`));
  names.forEach((name, i) => {
    assert.ok(answers[i].packet, `${name}: ${answers[i].error}`);
    assert.deepEqual(neutral(answers[i].packet), expected(cases[name]), name);
  });
});

test("what the program writes is what osc writes, and osc reads it as the same packet", () => {
  const names = Object.keys(cases);
  const answers = runTool(names.map((name) => `encode ${JSON.stringify(toTool(cases[name]))}`));
  names.forEach((name, i) => {
    assert.ok(answers[i].hex !== undefined, `${name}: ${answers[i].error}`);
    const ours = Buffer.from(answers[i].hex, "hex");
    assert.equal(answers[i].hex, hex(npmWrite(cases[name])), name);
    assert.deepEqual(neutral(npmRead(ours)), expected(cases[name]), name);
  });
});

test("what osc writes and the program writes back reads the same in osc", () => {
  const names = Object.keys(cases);
  const decoded = runTool(names.map((name) => `decode ${hex(npmWrite(cases[name]))}`));
  const encoded = runTool(decoded.map((answer) => `encode ${JSON.stringify(answer.packet)}`));
  names.forEach((name, i) => {
    assert.deepEqual(neutral(npmRead(Buffer.from(encoded[i].hex, "hex"))), expected(cases[name]), name);
  });
});

test("the program refuses what osc's packets become when cut or spoilt", () => {
  const good = Buffer.from(npmWrite(cases["every type"]));
  const nested = Buffer.from(npmWrite(cases["nested bundles"]));
  const spoilt = [
    ["cut by four", good.subarray(0, good.length - 4)],
    ["cut by one", good.subarray(0, good.length - 1)],
    ["four bytes more", Buffer.concat([good, Buffer.alloc(4)])],
    ["bundle cut", nested.subarray(0, nested.length - 4)],
    ["element size too large", Buffer.concat([nested.subarray(0, 16), Buffer.from([0, 0, 1, 0]),
                                              nested.subarray(20)])],
    ["unknown type tag", Buffer.from(hex(npmWrite(msg("/x", a("i", 1)))).replace("2c69", "2c7a"), "hex")],
    ["char type", Buffer.from(osc.writePacket({ address: "/x", args: [{ type: "c", value: "a" }] },
                                              { metadata: true }))],
  ];
  const answers = runTool(spoilt.map(([, bytes]) => `decode ${hex(bytes)}`));
  spoilt.forEach(([name], i) => assert.ok(answers[i].error, `${name}: read as ${JSON.stringify(answers[i])}`));
});

test("messages from an osc client make the control port's changes", () => {
  // Without metadata osc picks the types itself: numbers go as floats.
  const sent = [
    [{ address: "/vantrel/length", args: [90] }, { change: { route: "length", programmeMinutes: "90" } }],
    [{ address: "/vantrel/length", args: ["090"] }, { change: { route: "length", programmeMinutes: "90" } }],
    [{ address: "/vantrel/start", args: ["2026-12-14T20:00:00"] },
     { change: { route: "start", startTime: "2026/12/14/20/0/0" } }],
    [{ address: "/vantrel/start/next-day", args: [] }, { change: { route: "start/next-day" } }],
    [{ address: "/vantrel/autoreset", args: [true, 30] },
     { change: { route: "autoreset", autoReset: true, resetWait: "30" } }],
    [{ address: "/vantrel/clock/toggle", args: [1] }, { change: { route: "clock/toggle" } }],
    [{ address: "/vantrel/clock/toggle", args: [0] }, { release: true }],
    [{ address: "/vantrel/clock/show", args: [] }, { change: { route: "clock/show" } }],
    [{ address: "/vantrel/clock/hide", args: [] }, { change: { route: "clock/hide" } }],
  ];
  const single = sent.map(([message]) => `changes ${hex(osc.writePacket(message))}`);
  const answers = runTool(single);
  sent.forEach(([message, change], i) => {
    assert.deepEqual(answers[i], { changes: [change] }, message.address);
  });
  // The same in one bundle, in order.
  const all = osc.writePacket({ timeTag: osc.timeTag(0), packets: sent.map(([message]) => message) });
  const [inBundle] = runTool([`changes ${hex(all)}`]);
  assert.deepEqual(inBundle, { changes: sent.map(([, change]) => change) });
  // Refused ones, each with its reason.
  const refused = runTool([
    `changes ${hex(osc.writePacket({ address: "/vantrel/length", args: [90.5] }))}`,
    `changes ${hex(osc.writePacket({ address: "/vantrel/clock/*", args: [] }))}`,
    `changes ${hex(osc.writePacket({ address: "/vantrel/start", args: ["tomorrow"] }))}`,
  ]);
  for (const answer of refused) {
    assert.equal(answer.changes.length, 1);
    assert.equal(typeof answer.changes[0].refused, "string");
  }
});
