// virk-dap as editors meet it: evaluate, breakpoints set while the cog runs, a
// restart after an edit, and the answers to what no editor should send.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert');
const childProcess = require('node:child_process');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { DebugClient } = require('@vscode/debugadapter-testsupport');

const virkDap = process.env.VIRK_DAP;
const sourceDir = process.env.VIRK_SOURCE_DIR;
const program = fs.realpathSync(path.join(sourceDir, 'examples', 'subroutine.spin'));

// Lines of examples/subroutine.spin.
const Line = { entry: 16, call: 18, shl: 19, sum: 25 };

function client() {
  const dc = new DebugClient('/usr/bin/env', virkDap, 'virk');
  dc.defaultTimeout = 20000;
  return dc;
}

async function session(body) {
  const dc = client();
  await dc.start();
  try {
    await body(dc);
  } finally {
    await dc.stop();
  }
}

async function stoppedAt(dc, reason, line, file = program) {
  const trace = await dc.assertStoppedLocation(reason, { path: file, line });
  return trace.body.stackFrames[0];
}

async function launchStopped(dc, args) {
  await Promise.all([dc.launch({ stopOnEntry: true, ...args }), dc.configurationSequence(),
    dc.waitForEvent('stopped')]);
}

// The events of one kind from now on, as they come.
function collect(dc, event) {
  const seen = [];
  dc.on(event, (e) => seen.push(e));
  return seen;
}

test('evaluate takes the watch list\'s texts and expressions over them', () => session(async (dc) => {
  const init = await dc.initializeRequest();
  assert.strictEqual(init.body.supportsEvaluateForHovers, true);
  await dc.hitBreakpoint({ simulate: program }, { path: program, line: Line.shl });
  const evaluate = async (expression, context = 'watch') =>
    (await dc.evaluateRequest({ expression, context, frameId: 1 })).body;

  // total is cog long $01A: sum has added 1 to 10.
  const total = await evaluate('total');
  assert.match(total.result, /^\$00000037 +55$/);
  assert.strictEqual(total.memoryReference, 'cog:0x068');
  assert.deepStrictEqual(await evaluate('$01A', 'repl'), total);
  assert.deepStrictEqual(await evaluate('TOTAL', 'hover'), total);
  const cases = [
    ['total + 4', /^\$0000003B +59$/],
    ['total << 2', /^\$000000DC +220$/],
    ['(total - 5) / 10', /^\$00000005 +5$/],
    ['dira >> 16', /^\$000000FF +255$/],
    ['outa & $FF', /^\$000000\w\w +\d+$/],
    ['#10', /^\$0000000A +10$/],
    ['#total', /^\$0000001A +26$/],
    ['#COUNT', /^\$0000000A +10$/],
    ['COUNT * 2 + total', /^\$0000004B +75$/],
    ['#COUNT_A', null],
    ['total +', null],
    ['no_such_label', null],
    ['', null],
  ];
  for (const [expression, result] of cases) {
    if (result) {
      const body = await evaluate(expression);
      assert.match(body.result, result, expression);
      assert.strictEqual(body.memoryReference, undefined, expression);
    } else {
      await assert.rejects(evaluate(expression), /./, expression);
    }
  }
  // A word of code comes with its instruction; a word of data without one.
  assert.match((await evaluate('entry')).result, /^\$\w{8} +-?\d+ +MOV DIRA, \$017$/);
  assert.match((await evaluate('leds')).result, /^\$00FF0000 +16711680$/);
}));

test('a breakpoint set while the cog runs waits for the next stop and is told when planted', () => session(async (dc) => {
  await Promise.all([dc.launch({ simulate: program }), dc.configurationSequence()]);
  const changed = collect(dc, 'breakpoint');
  const set = await dc.setBreakpointsRequest({ source: { path: program }, breakpoints: [{ line: Line.call }] });
  const [bp] = set.body.breakpoints;
  assert.strictEqual(bp.verified, false);
  assert.strictEqual(bp.message, 'set when the cog next stops');
  const ibps = await dc.customRequest('setInstructionBreakpoints', { breakpoints: [{ instructionReference: 'cog:0x04C' }] });
  assert.strictEqual(ibps.body.breakpoints[0].verified, false);
  assert.deepStrictEqual(changed, []);

  await Promise.all([dc.pauseRequest({ threadId: 1 }), stoppedAt(dc, 'pause', Line.entry)]);
  assert.deepStrictEqual(changed.map((e) => [e.body.reason, e.body.breakpoint.id, e.body.breakpoint.verified]).sort(),
                         [['changed', bp.id, true], ['changed', ibps.body.breakpoints[0].id, true]].sort());
  await Promise.all([dc.continueRequest({ threadId: 1 }), stoppedAt(dc, 'breakpoint', Line.call)]);
  // Set while stopped: planted at once.
  const again = await dc.setBreakpointsRequest({ source: { path: program }, breakpoints: [{ line: Line.shl }] });
  assert.strictEqual(again.body.breakpoints[0].verified, true);
}));

// A copy of the example with a line inserted above entry and COUNT set anew.
function edited(dir, name, count, extraLines) {
  const text = fs.readFileSync(program, 'latin1')
    .replace('COUNT = 10', `COUNT = ${count}`)
    .replace('\nentry ', `\n${"' an added line\n".repeat(extraLines)}entry `);
  const file = path.join(dir, name);
  fs.writeFileSync(file, text, 'latin1');
  return file;
}

async function totalAfterSum(dc, file, shlLine) {
  await Promise.all([dc.continueRequest({ threadId: 1 }), stoppedAt(dc, 'breakpoint', shlLine, file)]);
  const scopes = await dc.scopesRequest({ frameId: 1 });
  const labels = scopes.body.scopes.find((s) => s.name === 'Labels');
  const vars = await dc.variablesRequest({ variablesReference: labels.variablesReference });
  return Number(vars.body.variables.find((v) => v.name === 'total').value.trim().split(/ +/)[1]);
}

test('restart and a second launch build the source anew', () => session(async (dc) => {
  const dir = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'virk-dap-')));
  try {
    const file = edited(dir, 'work.spin', 10, 0);
    await launchStopped(dc, { simulate: file });
    await dc.setBreakpointsRequest({ source: { path: file }, breakpoints: [{ line: Line.shl }] });
    assert.strictEqual(await totalAfterSum(dc, file, Line.shl), 55);

    // The edit moves entry one line down and sums 1 to 3.
    edited(dir, 'work.spin', 3, 1);
    const changed = collect(dc, 'breakpoint');
    await Promise.all([dc.restartRequest({}), stoppedAt(dc, 'entry', Line.entry + 1, file)]);
    // The breakpoint stays on its line, which now holds the call.
    assert.deepStrictEqual(changed.map((e) => e.body.breakpoint.verified), [true]);
    await dc.setBreakpointsRequest({ source: { path: file }, breakpoints: [{ line: Line.shl + 1 }] });
    assert.strictEqual(await totalAfterSum(dc, file, Line.shl + 1), 6);

    // Restart with arguments: another source, and no stop on entry.
    const other = edited(dir, 'other.spin', 4, 2);
    await dc.setBreakpointsRequest({ source: { path: other }, breakpoints: [{ line: Line.shl + 2 }] });
    await Promise.all([dc.restartRequest({ arguments: { simulate: other, stopOnEntry: true } }),
      stoppedAt(dc, 'entry', Line.entry + 2, other)]);
    await dc.setBreakpointsRequest({ source: { path: other }, breakpoints: [{ line: Line.shl + 2 }] });
    assert.strictEqual(await totalAfterSum(dc, other, Line.shl + 2), 10);

    // A second launch names the first source again: the board restarts with it.
    await Promise.all([dc.launchRequest({ simulate: file, stopOnEntry: true }), stoppedAt(dc, 'entry', Line.entry + 1, file)]);
    await dc.setBreakpointsRequest({ source: { path: file }, breakpoints: [{ line: Line.shl + 1 }] });
    assert.strictEqual(await totalAfterSum(dc, file, Line.shl + 1), 6);

    // A source that no longer assembles is refused, with the reason.
    fs.writeFileSync(file, 'DAT\n  mov nowhere_at_all, #1\n');
    await Promise.all([assert.rejects(dc.restartRequest({}), /work\.spin:2:.*nowhere_at_all/i), stoppedAt(dc, 'pause', Line.entry + 1, file)]);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}));

test('a launch says what is wrong with its port or path', () => session(async (dc) => {
  await dc.initializeRequest();
  const failure = async (args) => {
    try {
      await dc.launchRequest(args);
    } catch (error) {
      return error.message;
    }
    assert.fail(`launch ${JSON.stringify(args).slice(0, 80)} succeeded`);
  };
  const noPort = await failure({ port: '/dev/ttyNOPE', source: program });
  assert.strictEqual(noPort, 'cannot open /dev/ttyNOPE: COM port not found');
  // COM3 is taken as port 3.
  const com = await failure({ port: 'COM3', source: program });
  assert.doesNotMatch(com, /takes a device path/);
  assert.match(com, /^cannot open /);
  const long = await failure({ simulate: 'a'.repeat(100000) + '.spin' });
  assert.match(long, /aaaa/);
  assert.ok(long.length < 600, `${long.length} bytes`);
  assert.match(await failure({ simulate: `${program}\u0000.txt` }), /NUL/);
  assert.match(await failure({ port: '/dev/ttyS0\u0000', source: program }), /NUL/);
}));

test('what the kernel holds is not written, and the answers say so', () => session(async (dc) => {
  await dc.hitBreakpoint({ simulate: program }, { path: program, line: Line.call });
  const data = Buffer.alloc(8, 0x55).toString('base64');
  await assert.rejects(dc.customRequest('writeMemory', { memoryReference: 'cog:0x000', data: Buffer.alloc(4).toString('base64') }), /kernel/);
  // Bytes 0x2C to 0x2F are the kernel's; 0x30 to 0x33 are entry's.
  const partly = await dc.customRequest('writeMemory', { memoryReference: 'cog:0x02C', data });
  assert.deepStrictEqual([partly.body.bytesWritten, partly.body.offset], [4, 4]);
  const read = await dc.customRequest('readMemory', { memoryReference: 'cog:0x02C', count: 8 });
  assert.deepStrictEqual([...Buffer.from(read.body.data, 'base64').subarray(4)], [0x55, 0x55, 0x55, 0x55]);
  const labels = (await dc.scopesRequest({ frameId: 1 })).body.scopes.find((s) => s.name === 'Labels');
  await assert.rejects(dc.setVariableRequest({ variablesReference: labels.variablesReference, name: 'kernel', value: '1' }), /kernel/);
  // Hub addresses keep all their digits.
  for (const [reference, address] of [['hub:0x1234', '0x1234'], ['hub:0x7FF0', '0x7FF0'], ['hub:0x0010', '0x010']]) {
    const hub = await dc.customRequest('readMemory', { memoryReference: reference, count: 4 });
    assert.strictEqual(hub.body.address, address);
  }
}));

test('terminate ends the session: a launch after it is refused, exited comes before terminated', () => session(async (dc) => {
  await dc.initializeRequest();
  const order = [];
  dc.on('exited', () => order.push('exited'));
  dc.on('terminated', () => order.push('terminated'));
  await dc.terminateRequest({});
  await assert.rejects(dc.launchRequest({ simulate: program }), /ended/);
  assert.ok(!order.includes('exited'), 'no program, no exit');

  const dc2 = client();
  await dc2.start();
  try {
    const seen = [];
    dc2.on('exited', (e) => seen.push(`exited ${e.body.exitCode}`));
    dc2.on('terminated', () => seen.push('terminated'));
    await launchStopped(dc2, { simulate: program });
    await Promise.all([dc2.terminateRequest({}), dc2.waitForEvent('terminated')]);
    assert.deepStrictEqual(seen, ['exited 0', 'terminated']);
  } finally {
    await dc2.stop();
  }
}));

test('a long logpoint message is cut, and requests are answered while logpoints fire', () => session(async (dc) => {
  await dc.hitBreakpoint({ simulate: program }, { path: program, line: Line.call });
  const outputs = collect(dc, 'output');
  await dc.setBreakpointsRequest({ source: { path: program }, breakpoints: [{ line: Line.sum, logMessage: `n {n} ${'x'.repeat(2600000)}` }] });
  await dc.continueRequest({ threadId: 1 });
  await new Promise((resolve) => {
    const poll = () => (outputs.some((e) => /^n /.test(e.body.output)) ? resolve() : setTimeout(poll, 20));
    poll();
  });
  const logged = outputs.find((e) => /^n /.test(e.body.output));
  assert.ok(logged.body.output.length < 2000, `${logged.body.output.length} bytes`);
  // The time to an answer while logpoints fire, for the record.
  const times = [];
  for (let i = 0; i < 10; ++i) {
    const start = performance.now();
    await dc.threadsRequest();
    times.push(performance.now() - start);
  }
  console.log(`threads answered while logpoints fire: ${Math.max(...times).toFixed(1)} ms at most of 10`);
}));

test('the extension\'s schema knows every field launch and attach take', () => {
  const manifest = JSON.parse(fs.readFileSync(path.join(sourceDir, 'editors', 'vscode', 'package.json'), 'utf8'));
  const attributes = manifest.contributes.debuggers[0].configurationAttributes;
  assert.deepStrictEqual(Object.keys(attributes.launch.properties).sort(),
                         ['board', 'cdc', 'cwd', 'kernel', 'lineRate', 'port', 'romLoad', 'simulate', 'source', 'stopOnEntry']);
  assert.deepStrictEqual(Object.keys(attributes.attach.properties).sort(),
                         ['cdc', 'cwd', 'lineRate', 'port', 'source', 'stopOnEntry']);
  for (const kind of ['launch', 'attach'])
    for (const [name, schema] of Object.entries(attributes[kind].properties))
      assert.ok(schema.type && schema.description, `${kind}.${name} has a type and a description`);
});

// --- Raw frames, for what a DAP client library would not send. ---

// virk-dap on pipes: send() writes bytes, answer(seq) waits for the response to seq.
function raw() {
  const child = childProcess.spawn(virkDap, [], { stdio: ['pipe', 'pipe', 'inherit'] });
  let pending = Buffer.alloc(0);
  const messages = [];
  const waiters = [];
  child.stdout.on('data', (chunk) => {
    pending = Buffer.concat([pending, chunk]);
    for (;;) {
      const end = pending.indexOf('\r\n\r\n');
      if (end < 0) break;
      const length = Number(/Content-Length: (\d+)/.exec(pending.subarray(0, end).toString())[1]);
      if (pending.length < end + 4 + length) break;
      messages.push(JSON.parse(pending.subarray(end + 4, end + 4 + length).toString('utf8')));
      pending = pending.subarray(end + 4 + length);
    }
    for (const w of waiters.splice(0)) w();
  });
  const closed = new Promise((resolve) => child.on('close', resolve));
  const find = (predicate) => new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('no answer')), 20000);
    const look = () => {
      const found = messages.find(predicate);
      if (found) {
        clearTimeout(timer);
        resolve(found);
      } else {
        waiters.push(look);
      }
    };
    look();
  });
  return {
    messages,
    closed,
    send: (bytes) => child.stdin.write(bytes),
    request: (seq, command, argumentsText = '{}') => child.stdin.write(frame(
      `{"seq": ${seq}, "type": "request", "command": "${command}", "arguments": ${argumentsText}}`)),
    answer: (seq) => find((m) => m.type === 'response' && m.request_seq === seq),
    event: (name) => find((m) => m.type === 'event' && m.event === name),
    end: () => child.stdin.end(),
    kill: () => child.kill(),
  };
}

const frame = (body) => `Content-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`;

test('after broken framing the next request is answered', async () => {
  const junk = [
    ['random bytes', crypto.randomBytes(1 << 20)],
    ['bare line ends', '\r\n\r\n\r\n'],
    ['a length that is no number', 'Content-Length: abc\r\n\r\n'],
    ['a terabyte body', 'Content-Length: 999999999999\r\n\r\n'],
    ['a body beyond the bound', 'Content-Length: 5000000\r\n\r\n{"seq": 1}'],
  ];
  const dap = raw();
  try {
    await framing(dap, junk);
  } finally {
    dap.kill();
  }
});

async function framing(dap, junk) {
  let seq = 100;
  for (const [what, bytes] of junk) {
    dap.send(bytes);
    dap.request(++seq, 'threads');
    const answer = await dap.answer(seq);
    assert.strictEqual(answer.success, true, what);
  }
  // A bad command's name is quoted in part.
  dap.request(++seq, 'x'.repeat(3 << 20));
  const unknown = await dap.answer(seq);
  assert.strictEqual(unknown.success, false);
  assert.ok(JSON.stringify(unknown).length < 1000, `${JSON.stringify(unknown).length} bytes`);
  dap.end();
  assert.strictEqual(await dap.closed, 0);
}

test('client numbers past any bound are saturated or refused', async () => {
  const dap = raw();
  try {
    await numbers(dap);
  } finally {
    dap.kill();
  }
});

async function numbers(dap) {
  const huge = ['9223372036854775807', '-9223372036854775808', '18446744073709551615', '2147483648', '-2147483648'];
  const lines = (n) => `{"source": {"path": "${program}"}, "breakpoints": [{"line": ${n}}], "lines": [${n}]}`;
  let seq = 1;
  for (const n of huge) {
    dap.request(++seq, 'setBreakpoints', lines(n));
    const answer = await dap.answer(seq);
    assert.deepStrictEqual(answer.body.breakpoints.map((b) => b.verified), [false], n);
  }
  dap.request(++seq, 'initialize');
  dap.request(++seq, 'launch', `{"simulate": "${program}", "stopOnEntry": true}`);
  dap.request(++seq, 'configurationDone');
  await dap.event('stopped');
  for (const n of huge) {
    dap.request(++seq, 'setBreakpoints', lines(n));
    assert.deepStrictEqual((await dap.answer(seq)).body.breakpoints.map((b) => b.verified), [false], n);
    dap.request(++seq, 'readMemory', `{"memoryReference": "cog:0x7FC", "offset": ${n}, "count": 8}`);
    const read = await dap.answer(seq);
    assert.strictEqual(read.success, true, n);
    // Far outside cog RAM: nothing readable, and the address is where the read began.
    if (n.length > 12) assert.strictEqual(read.body.unreadableBytes, 8, n);
    if (n.length > 12 && !n.startsWith('-')) assert.notStrictEqual(read.body.address, '0x000', n);
    dap.request(++seq, 'writeMemory', `{"memoryReference": "cog:0x040", "offset": ${n}, "data": "AAAAAA=="}`);
    assert.strictEqual((await dap.answer(seq)).success, false, n);
    for (const field of ['offset', 'instructionOffset']) {
      dap.request(++seq, 'disassemble', `{"memoryReference": "cog:0x040", "${field}": ${n}, "instructionCount": 2}`);
      const dis = await dap.answer(seq);
      assert.strictEqual(dis.body.instructions.length, 2, `${field} ${n}`);
    }
  }
  dap.request(++seq, 'disconnect');
  await dap.answer(seq);
  dap.end();
  assert.strictEqual(await dap.closed, 0);
}
