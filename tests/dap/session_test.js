// virk-dap driven by a DAP client against the simulated board: the requests an
// editor sends in a debugging session, and frames no editor should send.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { DebugClient } = require('@vscode/debugadapter-testsupport');

const virkDap = process.env.VIRK_DAP;
const sourceDir = process.env.VIRK_SOURCE_DIR;
const program = fs.realpathSync(path.join(sourceDir, 'examples', 'subroutine.spin'));

// Lines of examples/subroutine.spin and the cog addresses they hold.
const Line = {
  blank: 15,
  entry: 16,  // $00C mov dira, leds
  call: 18,   // $00E call #sum
  shl: 19,    // $00F
  addRounds: 21,  // $011
  comment: 24,
  sum: 25,    // $013
  loop: 26,   // $014
};

// The client starts the program it is given with one argument; env runs virk-dap
// with none.
function client() {
  const dc = new DebugClient('/usr/bin/env', virkDap, 'virk');
  dc.defaultTimeout = 20000;
  return dc;
}

async function stoppedAt(dc, reason, line) {
  const trace = await dc.assertStoppedLocation(reason, { path: program, line });
  return trace.body.stackFrames[0];
}

async function variables(dc, scopeName) {
  const scopes = await dc.scopesRequest({ frameId: 1 });
  const scope = scopes.body.scopes.find((s) => s.name === scopeName);
  assert.ok(scope, `a scope named ${scopeName}`);
  const vars = await dc.variablesRequest({ variablesReference: scope.variablesReference });
  return { reference: scope.variablesReference, list: vars.body.variables };
}

// Resolves with the first output event whose text matches.
function outputMatching(dc, pattern) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no output matching ${pattern}`)), dc.defaultTimeout);
    const listener = (event) => {
      if (!pattern.test(event.body.output)) return;
      dc.removeListener('output', listener);
      clearTimeout(timer);
      resolve(event);
    };
    dc.on('output', listener);
  });
}

function value(list, name) {
  const v = list.find((entry) => entry.name === name);
  assert.ok(v, `a variable named ${name}`);
  return v.value;
}

test('breakpoints, steps, variables, memory and disassembly on the simulated board', async () => {
  const dc = client();
  await dc.start();
  try {
    // A relative program is taken from cwd.
    await dc.hitBreakpoint({ simulate: 'examples/subroutine.spin', cwd: sourceDir },
                           { path: program, line: Line.call });

    const frame = (await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames[0];
    assert.strictEqual(frame.instructionPointerReference, 'cog:0x038');

    await Promise.all([dc.stepInRequest({ threadId: 1 }), stoppedAt(dc, 'step', Line.sum)]);
    await Promise.all([dc.nextRequest({ threadId: 1 }), stoppedAt(dc, 'step', Line.loop)]);
    await Promise.all([dc.stepOutRequest({ threadId: 1 }), stoppedAt(dc, 'step', Line.shl)]);

    // Restart sets the cog back and runs to the breakpoint again; step over runs the call.
    await Promise.all([dc.restartRequest({}), stoppedAt(dc, 'breakpoint', Line.call)]);
    await Promise.all([dc.nextRequest({ threadId: 1 }), stoppedAt(dc, 'step', Line.shl)]);

    const flags = await variables(dc, 'Flags');
    assert.deepStrictEqual(flags.list.map((v) => v.name), ['Z', 'C']);
    const registers = await variables(dc, 'Special registers');
    assert.strictEqual(registers.list.length, 16);
    assert.strictEqual(registers.list[0].name, 'PAR');
    let labels = await variables(dc, 'Labels');
    // sum ran once: total is 1 + 2 + ... + 10.
    assert.match(value(labels.list, 'total'), /^\$00000037 +55$/);

    const set = await dc.setVariableRequest({ variablesReference: labels.reference, name: 'rounds', value: '$2A' });
    assert.match(set.body.value, /^\$0000002A +42$/);
    labels = await variables(dc, 'Labels');
    assert.match(value(labels.list, 'rounds'), /^\$0000002A/);
    await assert.rejects(dc.setVariableRequest({ variablesReference: labels.reference, name: 'rounds', value: 'lots' }));

    // rounds is cog long $018: bytes 0x60 to 0x63, least significant first.
    const cog = await dc.customRequest('readMemory', { memoryReference: 'cog:0x060', count: 4 });
    assert.deepStrictEqual([...Buffer.from(cog.body.data, 'base64')], [0x2a, 0, 0, 0]);
    // A write of one byte keeps the other three of its long.
    await dc.customRequest('writeMemory', { memoryReference: 'cog:0x060', offset: 1, data: Buffer.from([1]).toString('base64') });
    const written = await dc.customRequest('readMemory', { memoryReference: 'cog:0x060', count: 4 });
    assert.deepStrictEqual([...Buffer.from(written.body.data, 'base64')], [0x2a, 1, 0, 0]);
    await assert.rejects(dc.customRequest('writeMemory', { memoryReference: 'hub:0x0100', data: 'AA==' }), /hub RAM cannot be written/);
    // Past the end of cog RAM the bytes are unreadable, not an error.
    const end = await dc.customRequest('readMemory', { memoryReference: 'cog:0x7FC', count: 8 });
    assert.strictEqual(Buffer.from(end.body.data, 'base64').length, 4);
    assert.strictEqual(end.body.unreadableBytes, 4);
    // The cog image came from hub $0018: the code at cog long 12 is at hub $0048.
    const codeInCog = await dc.customRequest('readMemory', { memoryReference: 'cog:0x030', count: 8 });
    const codeInHub = await dc.customRequest('readMemory', { memoryReference: 'hub:0x0048', count: 8 });
    assert.strictEqual(codeInHub.body.data, codeInCog.body.data);

    const dis = await dc.disassembleRequest({ memoryReference: 'cog:0x038', instructionCount: 3 });
    const [call, shl] = dis.body.instructions;
    assert.strictEqual(call.address, '0x038');
    assert.strictEqual(call.instruction, 'JMPRET $016, #$013');
    assert.strictEqual(call.line, Line.call);
    assert.match(shl.instruction, /^SHL /);

    // Lines without an address are unverified; an instruction breakpoint and a
    // logpoint on the way to it.
    const bps = await dc.setBreakpointsRequest({
      source: { path: program },
      breakpoints: [{ line: Line.blank }, { line: Line.comment }, { line: Line.addRounds, logMessage: 'rounds {rounds}' }],
    });
    assert.deepStrictEqual(bps.body.breakpoints.map((b) => b.verified), [false, false, true]);
    const ibps = await dc.customRequest('setInstructionBreakpoints', {
      breakpoints: [{ instructionReference: 'cog:0x04C' }, { instructionReference: 'cog:0x04D' }, { instructionReference: 'cog:0x7F0' }],
    });
    // A long of its own; not a long's first byte; no row of the listing.
    assert.deepStrictEqual(ibps.body.breakpoints.map((b) => b.verified), [true, false, false]);
    await Promise.all([
      outputMatching(dc, /^rounds \$0000012A +298 +\(PC=\$011 /),
      dc.continueRequest({ threadId: 1 }),
      stoppedAt(dc, 'breakpoint', Line.sum),
    ]);

    await Promise.all([dc.terminateRequest({}), dc.waitForEvent('terminated')]);
  } finally {
    await dc.stop();
  }
});

test('step back and reverse continue on the simulated board under its own kernel', async () => {
  const dc = client();
  await dc.start();
  try {
    const init = await dc.initializeRequest();
    assert.strictEqual(init.body.supportsStepBack, true);
    await Promise.all([
      dc.waitForEvent('initialized')
        .then(() => dc.setBreakpointsRequest({ source: { path: program }, breakpoints: [{ line: Line.call }] }))
        .then(() => dc.configurationDoneRequest()),
      dc.launchRequest({ simulate: program, kernel: 'native' }),
      stoppedAt(dc, 'breakpoint', Line.call),
    ]);
    await Promise.all([dc.stepInRequest({ threadId: 1 }), stoppedAt(dc, 'step', Line.sum)]);
    await Promise.all([dc.stepInRequest({ threadId: 1 }), stoppedAt(dc, 'step', Line.loop)]);
    let labels = await variables(dc, 'Labels');
    assert.match(value(labels.list, 'total'), /^\$00000000 /);
    // One instruction back at a time, the registers as they were.
    await Promise.all([dc.stepBackRequest({ threadId: 1 }), stoppedAt(dc, 'step', Line.sum)]);
    await Promise.all([dc.stepBackRequest({ threadId: 1 }), stoppedAt(dc, 'step', Line.call)]);
    // Forward into the loop, then back to the breakpoint, then to the oldest state kept.
    for (const line of [Line.sum, Line.loop, Line.loop + 1, Line.loop]) {
      await Promise.all([dc.stepInRequest({ threadId: 1 }), stoppedAt(dc, 'step', line)]);
    }
    labels = await variables(dc, 'Labels');
    assert.match(value(labels.list, 'total'), /^\$0000000A /);
    await Promise.all([dc.reverseContinueRequest({ threadId: 1 }), stoppedAt(dc, 'breakpoint', Line.call)]);
    labels = await variables(dc, 'Labels');
    assert.match(value(labels.list, 'n'), /^\$0000000A /);
    await Promise.all([
      outputMatching(dc, /oldest state kept/),
      dc.reverseContinueRequest({ threadId: 1 }),
      stoppedAt(dc, 'step', Line.entry),
    ]);
    await assert.rejects(dc.stepBackRequest({ threadId: 1 }), /no earlier instruction is kept/);
    await Promise.all([dc.terminateRequest({}), dc.waitForEvent('terminated')]);
  } finally {
    await dc.stop();
  }
});

test('step back on the program\'s own kernel says why it cannot', async () => {
  const dc = client();
  await dc.start();
  try {
    await dc.hitBreakpoint({ simulate: program, kernel: 'pasm' }, { path: program, line: Line.call });
    await assert.rejects(dc.stepBackRequest({ threadId: 1 }), /--kernel native/);
    await Promise.all([dc.terminateRequest({}), dc.waitForEvent('terminated')]);
  } finally {
    await dc.stop();
  }
});

// The outputs and stopped events in the order they came, and the answers to
// requests sent along the way among them.
function record(dc) {
  const seen = [];
  dc.on('output', (event) => seen.push(`output ${event.body.output.trimEnd()}`));
  dc.on('stopped', (event) => seen.push(`stopped ${event.body.reason}`));
  return seen;
}

const indexMatching = (seen, pattern, from = 0) => seen.findIndex((e, i) => i >= from && pattern.test(e));

test('requests are answered during a logpoint\'s pause, and pause ends it', async () => {
  const dc = client();
  await dc.start();
  try {
    await dc.hitBreakpoint({ simulate: program }, { path: program, line: Line.call });
    await dc.setBreakpointsRequest({ source: { path: program }, breakpoints: [{ line: Line.addRounds, logMessage: 'rounds {rounds}' }] });
    const seen = record(dc);
    const at = {};
    let hits = 0;
    const done = new Promise((resolve, reject) => {
      dc.on('output', (event) => {
        if (event.body.output === 'Run..\n' && hits === 1 && !at.ranOn) at.ranOn = performance.now();
        if (!/^rounds /.test(event.body.output)) return;
        hits += 1;
        if (hits === 1) {
          // The cog stands at the logpoint for a moment and runs on by itself.
          at.logged = performance.now();
          dc.threadsRequest().then(() => {
            at.answered = performance.now();
            seen.push('answered threads');
          }, reject);
          dc.continueRequest({ threadId: 1 }).then(
            () => reject(new Error('continue during the pause succeeded')),
            (error) => seen.push(`answered continue: ${error.message}`));
        } else if (hits === 2) {
          Promise.all([dc.pauseRequest({ threadId: 1 }), stoppedAt(dc, 'pause', Line.entry)]).then(resolve, reject);
        }
      });
    });
    await dc.continueRequest({ threadId: 1 });
    await done;
    const trace = JSON.stringify(seen);
    const first = indexMatching(seen, /^output rounds \$00000000 +0 +\(PC=\$011 /);
    assert.ok(first >= 0, trace);
    assert.deepStrictEqual(seen.slice(first + 1, first + 4),
                           ['answered threads', 'answered continue: the cog is running', 'output Run..'], trace);
    // The answer comes in the pause, not when it ends: well before the run on.
    assert.ok(at.answered - at.logged < (at.ranOn - at.logged) / 2,
              `answered after ${at.answered - at.logged} ms, ran on after ${at.ranOn - at.logged} ms`);
    // Pause stops the cog in the second pause: it does not run on from there.
    const second = indexMatching(seen, /^output rounds \$00000001 +1 +\(PC=\$011 /, first + 1);
    assert.ok(second > first, trace);
    assert.deepStrictEqual(seen.slice(second + 1, second + 2), ['output Stopped'], trace);
    assert.deepStrictEqual(seen.slice(second + 3), ['stopped pause'], trace);
  } finally {
    await dc.stop();
  }
});

test('a step out logs the logpoints on its way and ends at its target', async () => {
  const dc = client();
  await dc.start();
  try {
    await dc.hitBreakpoint({ simulate: program }, { path: program, line: Line.sum });
    await dc.setBreakpointsRequest({
      source: { path: program },
      breakpoints: [{ line: Line.sum }, { line: Line.loop, logMessage: 'total {total} n {N}' }],
    });
    // Three rounds of the loop instead of ten.
    const labels = await variables(dc, 'Labels');
    await dc.setVariableRequest({ variablesReference: labels.reference, name: 'n', value: '3' });
    const seen = record(dc);
    await Promise.all([dc.stepOutRequest({ threadId: 1 }), stoppedAt(dc, 'step', Line.shl)]);
    const trace = JSON.stringify(seen);
    // The loop adds n = 3, 2, 1 to total: the logpoint sees each sum before the add.
    const logged = seen.filter((e) => /^output total/.test(e))
      .map((e) => e.match(/^output total \$\w{8} +(\d+) n \$\w{8} +(\d+) +\(PC=\$014 /).slice(1).join(' '));
    assert.deepStrictEqual(logged, ['0 3', '3 2', '5 1'], trace);
    // Each stop on the way logs and runs on, without a pause; one stopped event at the end.
    assert.deepStrictEqual(seen.filter((e) => !/^output total/.test(e)),
                           [...Array(4).fill(['output Step Out to $00F', 'output Break']).flat(), 'stopped step'], trace);
  } finally {
    await dc.stop();
  }
});

test('stop on entry, pause while running, disconnect', async () => {
  const dc = client();
  await dc.start();
  try {
    await Promise.all([
      dc.launch({ simulate: program, stopOnEntry: true }),
      dc.configurationSequence(),
      stoppedAt(dc, 'entry', Line.entry),
    ]);
    await dc.continueRequest({ threadId: 1 });
    await Promise.all([dc.pauseRequest({ threadId: 1 }), stoppedAt(dc, 'pause', Line.entry)]);
    // A breakpoint set where the cog stands: continue carries out that line first and
    // stops at the next breakpoint it meets, not where it stands.
    await dc.setBreakpointsRequest({ source: { path: program }, breakpoints: [{ line: Line.entry }, { line: Line.call }] });
    await Promise.all([dc.continueRequest({ threadId: 1 }), stoppedAt(dc, 'breakpoint', Line.call)]);
  } finally {
    await dc.stop();
  }
});

test('a launch that cannot start says why', async () => {
  const dc = client();
  await dc.start();
  try {
    await dc.initializeRequest();
    await assert.rejects(dc.launchRequest({ simulate: 'no-such-file.spin', cwd: sourceDir }), /not found/i);
    await assert.rejects(dc.launchRequest({}), /simulate/);
    await assert.rejects(dc.launchRequest({ simulate: program, kernel: 'fast' }), /native, pasm or auto/);
    await assert.rejects(dc.launchRequest({ port: '/dev/null', source: program, kernel: 'native' }), /goes with "simulate"/);
    await assert.rejects(dc.customRequest('frobnicate'), /unknown request 'frobnicate'/);
  } finally {
    await dc.stop();
  }
});

// Frames as raw bytes: every broken one is answered with an error and the server
// goes on to answer the request after it.
test('broken frames are answered and the server reads on', async () => {
  const child = childProcess.spawn(virkDap, [], { stdio: ['pipe', 'pipe', 'inherit'] });
  let output = '';
  child.stdout.on('data', (chunk) => { output += chunk.toString('utf8'); });
  const frame = (body) => `Content-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`;
  child.stdin.write([
    'Content-Length: x\r\n\r\n',
    'Content-Type: text\r\n\r\n',
    frame('{not json'),
    frame('[1, 2]'),
    frame('{"type": "request", "seq": 2}'),
    frame('['.repeat(100000) + ']'.repeat(100000)),
    // A body beyond the limit is skipped as it comes.
    'Content-Length: 5000000\r\n\r\n' + 'x'.repeat(5000000),
    'X-Long: ' + 'h'.repeat(20000) + '\r\n\r\n',
  ].join(''));
  child.stdin.end(frame('{"type": "request", "seq": 9, "command": "initialize", "arguments": {}}'));
  const code = await new Promise((resolve) => child.on('close', resolve));
  assert.strictEqual(code, 0);
  const bodies = output.split(/Content-Length: \d+\r\n\r\n/).filter((b) => b).map((b) => JSON.parse(b));
  const failures = bodies.filter((b) => b.type === 'response' && !b.success);
  assert.ok(failures.length >= 6, `errors for the broken frames: ${JSON.stringify(failures)}`);
  for (const f of failures) assert.ok(f.message.length > 0);
  assert.ok(bodies.some((b) => b.type === 'response' && b.request_seq === 9 && b.success), 'initialize answered');
});
