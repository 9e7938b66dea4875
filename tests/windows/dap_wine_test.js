// virk-dap.exe under Wine, driven by the DAP client as VS Code on Windows drives it: Windows
// paths (a drive letter, backslashes) in the launch, another spelling of the same path in
// the breakpoints, the simulated board on its named pipe.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { DebugClient } = require('@vscode/debugadapter-testsupport');

const wine = process.env.VIRK_WINE;
const virkDap = path.join(process.env.VIRK_WINDOWS_BUILD, 'apps', 'virk-dap', 'virk-dap.exe');
// Wine's drive Z: is the Linux root.
const windowsPath = (unix) => 'Z:' + unix.replace(/\//g, '\\');
const program = windowsPath(path.join(process.env.VIRK_SOURCE_DIR, 'examples', 'subroutine.spin'));
// The same file as a user may also name it on Windows: other case, forward slashes.
const otherSpelling = program.replace(/\\/g, '/').replace('subroutine', 'SubRoutine').replace(/^Z:/, 'z:');

const Line = { call: 18, shl: 19, sum: 25, loop: 26 };

function samePath(a, b) {
  const norm = (p) => p.replace(/\//g, '\\').toLowerCase();
  return norm(a) === norm(b);
}

async function stoppedAt(dc, reason, line) {
  const stopped = await dc.waitForEvent('stopped');
  assert.strictEqual(stopped.body.reason, reason);
  const trace = await dc.stackTraceRequest({ threadId: 1 });
  const frame = trace.body.stackFrames[0];
  assert.strictEqual(frame.line, line);
  assert.ok(samePath(frame.source.path, program), frame.source.path);
  return frame;
}

test('a session on the simulated board with Windows paths', async () => {
  const dc = new DebugClient(wine, virkDap, 'virk');
  dc.defaultTimeout = 30000;
  await dc.start();
  try {
    const initialized = dc.waitForEvent('initialized');
    await dc.initializeRequest();
    await dc.launchRequest({ simulate: program });
    await initialized;
    const bps = await dc.setBreakpointsRequest({ source: { path: otherSpelling }, breakpoints: [{ line: Line.call }] });
    assert.deepStrictEqual(bps.body.breakpoints.map((b) => b.verified), [true]);
    await Promise.all([dc.configurationDoneRequest(), stoppedAt(dc, 'breakpoint', Line.call)]);
    await Promise.all([dc.stepInRequest({ threadId: 1 }), stoppedAt(dc, 'step', Line.sum)]);
    await Promise.all([dc.nextRequest({ threadId: 1 }), stoppedAt(dc, 'step', Line.loop)]);
    await Promise.all([dc.stepOutRequest({ threadId: 1 }), stoppedAt(dc, 'step', Line.shl)]);
    const scopes = await dc.scopesRequest({ frameId: 1 });
    const labels = scopes.body.scopes.find((s) => s.name === 'Labels');
    const vars = await dc.variablesRequest({ variablesReference: labels.variablesReference });
    // sum ran once: total is 1 + 2 + ... + 10.
    assert.match(vars.body.variables.find((v) => v.name === 'total').value, /^\$00000037 +55$/);
  } finally {
    await dc.stop();
  }
});

// A folder named in letters no code page holds at once: the launch, the breakpoints and the
// frames all name the source with its letters intact.
test('a source in a folder of Cyrillic and CJK letters', async () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'virk-dap-\u0444 \u5b57-'));
  const source = windowsPath(path.join(folder, '\u0444\u5b57.spin'));
  fs.copyFileSync(path.join(process.env.VIRK_SOURCE_DIR, 'examples', 'subroutine.spin'), path.join(folder, '\u0444\u5b57.spin'));
  const dc = new DebugClient(wine, virkDap, 'virk');
  dc.defaultTimeout = 30000;
  await dc.start();
  try {
    const initialized = dc.waitForEvent('initialized');
    await dc.initializeRequest();
    await dc.launchRequest({ simulate: source });
    await initialized;
    const bps = await dc.setBreakpointsRequest({ source: { path: source }, breakpoints: [{ line: Line.call }] });
    assert.deepStrictEqual(bps.body.breakpoints.map((b) => b.verified), [true]);
    const stopped = dc.waitForEvent('stopped');
    await dc.configurationDoneRequest();
    assert.strictEqual((await stopped).body.reason, 'breakpoint');
    const trace = await dc.stackTraceRequest({ threadId: 1 });
    const frame = trace.body.stackFrames[0];
    assert.strictEqual(frame.line, Line.call);
    assert.ok(samePath(frame.source.path, source), frame.source.path);
    assert.strictEqual(frame.source.name, '\u0444\u5b57.spin');
  } finally {
    await dc.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  }
});
