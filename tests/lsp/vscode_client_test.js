// SPDX-License-Identifier: GPL-3.0-or-later
// The VS Code extension's language client against the real qel-lsp, with a
// stand-in for VS Code's API that records what the extension registers and
// publishes.  Every wait is for the server's next answer, with an overall
// deadline.
//   node vscode_client_test.js EXTENSION_DIR QEL_LSP FIXTURES
'use strict';
const Module = require('module');
const path = require('path');
const fs = require('fs');

const [extensionDir, server, fixtures] = process.argv.slice(2).map((p) => path.resolve(p));
const deadline = setTimeout(() => {
  console.log('FAILED: no answer in time');
  process.exit(1);
}, 60000);
let failures = 0;
function check(condition, what) {
  if (!condition) {
    failures += 1;
    console.log(`FAILED: ${what}`);
  }
}

// ---- the stand-in for VS Code ----

class Position {
  constructor(line, character) { Object.assign(this, { line, character }); }
}
class Range {
  constructor(start, end) { Object.assign(this, { start, end }); }
}
const Uri = { parse: (text) => ({ text, toString: () => text }) };
const published = [];
let onPublished = () => {};
const handlers = {};
const providers = {};
const on = (name) => (handler) => {
  handlers[name] = handler;
  return { dispose() {} };
};
const register = (name) => (selector, provider) => {
  providers[name] = provider;
  return { dispose() {} };
};
const settings = { 'server.path': server, libraryPath: ['library'], warnings: true };
const brokenPath = path.join(fixtures, 'program', 'broken.lcp');
const broken = {
  uri: Uri.parse(`file://${brokenPath}`),
  languageId: 'qel',
  version: 1,
  getText: () => fs.readFileSync(brokenPath, 'utf8'),
};
const vscode = {
  Position,
  Range,
  Uri,
  Location: class { constructor(uri, range) { Object.assign(this, { uri, range }); } },
  Diagnostic: class { constructor(range, message, severity) { Object.assign(this, { range, message, severity }); } },
  DiagnosticSeverity: { Error: 0, Warning: 1, Information: 2, Hint: 3 },
  CompletionItem: class { constructor(label, kind) { Object.assign(this, { label, kind }); } },
  CompletionItemKind: { Function: 2 },
  MarkdownString: class { constructor(value) { this.value = value; } },
  Hover: class { constructor(contents, range) { Object.assign(this, { contents, range }); } },
  DocumentSymbol: class {
    constructor(name, detail, kind, range, selectionRange) { Object.assign(this, { name, detail, kind, range, selectionRange }); }
  },
  window: { showErrorMessage: (text) => check(false, `no error message (${text})`) },
  workspace: {
    workspaceFolders: [{ uri: Uri.parse(`file://${fixtures}`), name: 'fixtures' }],
    textDocuments: [broken],
    getConfiguration: () => ({ get: (key, fallback) => (key in settings ? settings[key] : fallback) }),
    onDidOpenTextDocument: on('open'),
    onDidChangeTextDocument: on('change'),
    onDidSaveTextDocument: on('save'),
    onDidCloseTextDocument: on('close'),
    onDidChangeConfiguration: on('configuration'),
  },
  languages: {
    createDiagnosticCollection: () => ({
      set(uri, list) {
        published.push({ uri: uri.toString(), list });
        onPublished();
      },
      dispose() {},
    }),
    registerCompletionItemProvider: register('completion'),
    registerHoverProvider: register('hover'),
    registerDefinitionProvider: register('definition'),
    registerDocumentSymbolProvider: register('symbols'),
  },
};
const load = Module._load;
Module._load = function (request, ...rest) {
  return request === 'vscode' ? vscode : load.call(this, request, ...rest);
};

function nextDiagnostics() {
  return new Promise((resolve) => {
    onPublished = () => resolve(published[published.length - 1]);
  });
}

// ---- the session ----

async function main() {
  const extension = require(path.join(path.resolve(extensionDir), 'extension.js'));
  const opened = nextDiagnostics();
  extension.activate({ subscriptions: [] });
  let diagnostics = await opened;
  check(diagnostics.uri === broken.uri.toString(), 'the diagnostics are for the open program');
  const missing = diagnostics.list.find((d) => d.message === 'error: unknown definition _missing');
  check(missing && missing.severity === 0 && missing.range.start.character === 34 && missing.range.end.character === 42,
    'an unknown name is an error where it stands');
  check(diagnostics.list.length === 3, `three diagnostics on open, not ${diagnostics.list.length}`);

  const location = await providers.definition.provideDefinition(broken, new Position(2, 25));
  check(location && location.uri.toString().endsWith('/library/tools.lcl') && location.range.start.line === 3 &&
    location.range.start.character === 7, 'go to definition lands in the included library');
  const items = await providers.completion.provideCompletionItems(broken, new Position(2, 26));
  check(items.length === 1 && items[0].label === '_twice' && items[0].range.start.character === 23,
    'completion of "_tw" offers _twice for the typed part');
  const hover = await providers.hover.provideHover(broken, new Position(2, 31));
  check(hover && hover.contents.value.includes('define _id = ~x. x'), 'hover shows the definition');
  const symbols = await providers.symbols.provideDocumentSymbols(broken);
  check(symbols.map((s) => `${s.name}:${s.kind}`).join(' ') === '_three:11 program:1',
    'the outline holds the definition and the program');

  const edited = nextDiagnostics();
  broken.version = 2;
  handlers.change({
    document: broken,
    contentChanges: [{ range: new Range(new Position(2, 34), new Position(2, 42)), text: '_id' }],
  });
  diagnostics = await edited;
  check(diagnostics.list.length === 2 && !diagnostics.list.some((d) => d.message.includes('_missing')),
    'an edit that defines the name takes its error away');

  await extension.deactivate();
  clearTimeout(deadline);
  // The server has ended when nothing keeps this process alive any more.
  process.exitCode = failures ? 1 : 0;
}

main().catch((error) => {
  console.log(`FAILED: ${error.stack}`);
  process.exit(1);
});
