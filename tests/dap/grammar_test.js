// The VS Code extension's grammar, run by the TextMate engine VS Code uses, on Spin
// with PASM: what each piece of a line is coloured as.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const oniguruma = require('vscode-oniguruma');
const textmate = require('vscode-textmate');

const sourceDir = process.env.VIRK_SOURCE_DIR;
const grammarPath = path.join(sourceDir, 'editors', 'vscode', 'syntaxes', 'spin.tmLanguage.json');

async function loadGrammar() {
  const wasm = fs.readFileSync(require.resolve('vscode-oniguruma/release/onig.wasm')).buffer;
  await oniguruma.loadWASM(wasm);
  const registry = new textmate.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
      createOnigString: (s) => new oniguruma.OnigString(s),
    }),
    loadGrammar: async () => textmate.parseRawGrammar(fs.readFileSync(grammarPath, 'utf8'), grammarPath),
  });
  return registry.loadGrammar('source.spin');
}

// Each token of the text with the last part of its innermost scope, by line.
function tokens(grammar, text) {
  let state = textmate.INITIAL;
  return text.split('\n').map((line) => {
    const result = grammar.tokenizeLine(line, state);
    state = result.ruleStack;
    return result.tokens
      .map((t) => [line.slice(t.startIndex, t.endIndex).trim(), t.scopes[t.scopes.length - 1]])
      .filter(([piece]) => piece !== '');
  });
}

const scopeOf = (lineTokens, piece) => (lineTokens.find(([p]) => p === piece) || [piece, 'none'])[1];

test('the grammar colours sections, instructions, conditions, effects, numbers, strings, comments and labels', async () => {
  const grammar = await loadGrammar();
  const cases = [
    ['DAT', 'DAT', 'keyword.control.section.spin'],
    ['pub start', 'pub', 'keyword.control.section.spin'],
    ['entry         mov       dira, leds', 'entry', 'entity.name.function.label.spin'],
    ['entry         mov       dira, leds', 'mov', 'keyword.other.instruction.spin'],
    ['entry         mov       dira, leds', 'dira', 'variable.language.register.spin'],
    [':loop         add       total, n', ':loop', 'entity.name.function.local.spin'],
    ['      if_nz_and_c  sub  x, #1  wz, wc', 'if_nz_and_c', 'keyword.control.condition.spin'],
    ['      if_nz_and_c  sub  x, #1  wz, wc', 'wz', 'storage.modifier.effect.spin'],
    ['      if_nz_and_c  sub  x, #1  wz, wc', 'wc', 'storage.modifier.effect.spin'],
    ['              mov       x, $FF_00', '$FF_00', 'constant.numeric.hex.spin'],
    ['              mov       x, %1010', '%1010', 'constant.numeric.binary.spin'],
    ['              mov       x, %%3210', '%%3210', 'constant.numeric.quaternary.spin'],
    ['              mov       x, #5_000', '5_000', 'constant.numeric.decimal.spin'],
    ['  k = 1.5e3', '1.5e3', 'constant.numeric.float.spin'],
    ['text          byte      "hi", 0', 'hi', 'string.quoted.double.spin'],
    ['              long      0  \' a comment', '\' a comment', 'comment.line.quote.spin'],
    ['\'\' documented', '\'\' documented', 'comment.line.documentation.spin'],
    ['              fit       496', 'fit', 'storage.type.directive.spin'],
  ];
  for (const [line, piece, scope] of cases) {
    assert.strictEqual(scopeOf(tokens(grammar, line)[0], piece), scope, `${piece} in ${line}`);
  }
  // A block comment runs over lines and nests; the line after it is code again.
  const block = tokens(grammar, '{ one { two }\n  mov x, y }\nmov x, y');
  assert.ok(block[1].every(([, scope]) => scope === 'comment.block.spin'), JSON.stringify(block[1]));
  assert.strictEqual(scopeOf(block[2], 'mov'), 'keyword.other.instruction.spin');

  // Every line of the example is coloured: each label of its DAT section as a label.
  const example = fs.readFileSync(path.join(sourceDir, 'examples', 'subroutine.spin'), 'latin1');
  const lines = tokens(grammar, example);
  for (const label of ['kernel', 'entry', 'again', 'sum', 'sum_ret', 'leds', 'rounds', 'n', 'total']) {
    const line = lines.find((l) => l.length > 0 && l[0][0] === label);
    assert.ok(line, label);
    assert.strictEqual(line[0][1], 'entity.name.function.label.spin', label);
  }
});
