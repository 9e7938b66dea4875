// virk-dap's "board" launch against virk-target in the chip's boot loader, as a board on a
// pseudo-terminal: the source is compiled, loaded through the boot loader and debugged in the cog
// the program starts through the kernel object.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const readline = require('node:readline');
const { DebugClient } = require('@vscode/debugadapter-testsupport');

const virkDap = process.env.VIRK_DAP;
const virkTarget = process.env.VIRK_TARGET;
const sourceDir = process.env.VIRK_SOURCE_DIR;
const mailbox = fs.realpathSync(path.join(sourceDir, 'examples', 'mailbox.spin'));

// Lines of examples/mailbox.spin.
const Line = { clear: 33 };  // wrlong zero, box: the request has been read into value

function client() {
  const dc = new DebugClient('/usr/bin/env', virkDap, 'virk');
  dc.defaultTimeout = 20000;
  return dc;
}

// A board in its boot loader; resolves with the process and its device.
function bootingBoard() {
  const child = childProcess.spawn(virkTarget, ['--boot', '--fast'], { stdio: ['ignore', 'pipe', 'pipe'] });
  // What the board notes, as the load way shows in it.
  child.notes = '';
  child.stderr.on('data', (chunk) => { child.notes += chunk; process.stderr.write(chunk); });
  return new Promise((resolve, reject) => {
    const lines = readline.createInterface({ input: child.stdout });
    lines.once('line', (device) => resolve({ child, device }));
    child.once('exit', (code) => reject(new Error(`virk-target ended with ${code} before its device`)));
  });
}

async function withBoard(body) {
  const board = await bootingBoard();
  const dc = client();
  await dc.start();
  try {
    await body(dc, board.device, board.child);
  } finally {
    await dc.stop();
    board.child.kill();
  }
}

async function variables(dc, scopeName) {
  const scopes = await dc.scopesRequest({ frameId: 1 });
  const scope = scopes.body.scopes.find((s) => s.name === scopeName);
  assert.ok(scope, `a scope named ${scopeName}`);
  return (await dc.variablesRequest({ variablesReference: scope.variablesReference })).body.variables;
}

function value(list, name) {
  const v = list.find((entry) => entry.name === name);
  assert.ok(v, `a variable named ${name}`);
  return v.value;
}

test('a board launch compiles the program, loads it and debugs the cog it starts through the kernel', () =>
  withBoard(async (dc, device) => {
    await dc.hitBreakpoint({ board: device, source: mailbox }, { path: mailbox, line: Line.clear });
    // PAR is the mailbox the program gave: the first long of VAR, where the image ends.
    const par = value(await variables(dc, 'Special registers'), 'PAR');
    const address = parseInt(par.slice(1, 9), 16);
    assert.ok(address > 0x0010 && address % 4 === 0, par);
    let labels = await variables(dc, 'Labels');
    assert.strictEqual(parseInt(value(labels, 'box').slice(1, 9), 16), address);
    // The Spin side asks with 1 first, then with each answer: 1, 2, 4.
    assert.match(value(labels, 'value'), /^\$00000001 +1$/);
    await Promise.all([dc.continueRequest({ threadId: 1 }),
      dc.assertStoppedLocation('breakpoint', { path: mailbox, line: Line.clear })]);
    labels = await variables(dc, 'Labels');
    assert.match(value(labels, 'value'), /^\$00000002 +2$/);
    // The mailbox in hub RAM holds the request the cog is about to clear.
    const hub = await dc.customRequest('readMemory', { memoryReference: `hub:0x${address.toString(16)}`, count: 4 });
    assert.deepStrictEqual([...Buffer.from(hub.body.data, 'base64')], [2, 0, 0, 0]);
  }));

// The same words as virk-cli's field 1, on the board and on the simulated board.
test('a launch of a program that starts no cog through the kernel says there is nothing to debug', () =>
  withBoard(async (dc, device) => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'virk-board-'));
    try {
      const source = path.join(dir, 'count.spin');
      fs.writeFileSync(source, 'VAR\n  long n\n\nPUB main\n  repeat\n    n++\n');
      // assert.rejects tests a pattern against the error as a string, "Error: " first.
      const nothing = /^Error: No cog was started through the debug kernel object \(its start or startcog\): the program runs, with nothing to debug$/;
      await dc.initializeRequest();
      await assert.rejects(dc.launchRequest({ board: device, source }), nothing);
      const simulated = client();
      await simulated.start();
      try {
        await simulated.initializeRequest();
        await assert.rejects(simulated.launchRequest({ simulate: source }), nothing);
      } finally {
        await simulated.stop();
      }
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  }));

test('a board launch says what is missing', () => withBoard(async (dc, device) => {
  await dc.initializeRequest();
  await assert.rejects(dc.launchRequest({ board: device }), /"board" needs "source"/);
  await assert.rejects(dc.launchRequest({ board: device, simulate: mailbox, source: mailbox }), /"board" goes with "source" alone/);
  await assert.rejects(dc.attachRequest({ board: device, source: mailbox }), /attach needs "port"/);
}));

test('a board launch loads through the second stage, or through the boot loader alone with romLoad', async () => {
  for (const romLoad of [false, true]) {
    await withBoard(async (dc, device, board) => {
      await dc.hitBreakpoint({ board: device, source: mailbox, romLoad }, { path: mailbox, line: Line.clear });
      assert.match(value(await variables(dc, 'Labels'), 'value'), /^\$00000001 +1$/);
      assert.strictEqual(/the second stage took the image/.test(board.notes), !romLoad, board.notes);
    });
  }
});
