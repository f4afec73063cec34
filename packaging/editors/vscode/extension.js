// SPDX-License-Identifier: GPL-3.0-or-later
'use strict';
// The extension's language client: it starts qel-lsp and speaks the
// Language Server Protocol with it over the server's standard input and
// output.  It needs nothing beyond VS Code's own API, so that the extension
// packs without fetching any library.
const vscode = require('vscode');
const childProcess = require('child_process');

const LANGUAGE = 'qel';

// JSON-RPC messages framed with Content-Length headers over a child process.
class Connection {
  constructor(command, args, onNotification, onEnd) {
    this.nextId = 1;
    this.pending = new Map();
    this.buffer = Buffer.alloc(0);
    this.onNotification = onNotification;
    this.process = childProcess.spawn(command, args, { stdio: ['pipe', 'pipe', 'inherit'] });
    this.process.stdout.on('data', (chunk) => this.receive(chunk));
    this.process.stdin.on('error', () => {});
    this.process.on('error', (error) => this.end(error));
    this.process.on('exit', (code) => this.end(code));
    this.onEnd = onEnd;
  }

  send(message) {
    if (this.ended) return;
    const body = Buffer.from(JSON.stringify(Object.assign({ jsonrpc: '2.0' }, message)), 'utf8');
    this.process.stdin.write(Buffer.concat([Buffer.from(`Content-Length: ${body.length}\r\n\r\n`, 'ascii'), body]));
  }

  request(method, params) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      if (this.ended) {
        reject(new Error('qel-lsp is not running'));
        return;
      }
      this.pending.set(id, { resolve, reject });
      this.send({ id, method, params });
    });
  }

  notify(method, params) {
    this.send({ method, params });
  }

  receive(chunk) {
    this.buffer = Buffer.concat([this.buffer, chunk]);
    for (;;) {
      const end = this.buffer.indexOf('\r\n\r\n');
      if (end < 0) return;
      const length = Number((/content-length:\s*(\d+)/i.exec(this.buffer.subarray(0, end).toString('ascii')) || [])[1]);
      if (!Number.isFinite(length)) {
        this.buffer = this.buffer.subarray(end + 4);
        continue;
      }
      if (this.buffer.length < end + 4 + length) return;
      const body = this.buffer.subarray(end + 4, end + 4 + length).toString('utf8');
      this.buffer = this.buffer.subarray(end + 4 + length);
      let message;
      try {
        message = JSON.parse(body);
      } catch (error) {
        continue;
      }
      this.dispatch(message);
    }
  }

  dispatch(message) {
    if (message.method === undefined) {
      const waiting = this.pending.get(message.id);
      if (!waiting) return;
      this.pending.delete(message.id);
      if (message.error) waiting.reject(new Error(message.error.message));
      else waiting.resolve(message.result);
    } else if (message.id !== undefined) {
      this.send({ id: message.id, error: { code: -32601, message: `${message.method} is not supported` } });
    } else {
      this.onNotification(message.method, message.params);
    }
  }

  end(reason) {
    if (this.ended) return;
    this.ended = true;
    for (const waiting of this.pending.values()) waiting.reject(new Error('qel-lsp has ended'));
    this.pending.clear();
    this.onEnd(reason);
  }

  async stop() {
    if (this.ended) return;
    try {
      await this.request('shutdown', null);
      this.notify('exit', null);
      this.process.stdin.end();
    } catch (error) {
      this.process.kill();
    }
  }
}

// ---- values between the protocol and VS Code ----

const toPosition = (p) => new vscode.Position(p.line, p.character);
const toRange = (r) => new vscode.Range(toPosition(r.start), toPosition(r.end));
const fromPosition = (p) => ({ line: p.line, character: p.character });
const fromRange = (r) => ({ start: fromPosition(r.start), end: fromPosition(r.end) });
const at = (document, position) => ({ textDocument: { uri: document.uri.toString() }, position: fromPosition(position) });

function toDiagnostic(d) {
  const severity = d.severity === 1 ? vscode.DiagnosticSeverity.Error
    : d.severity === 2 ? vscode.DiagnosticSeverity.Warning : vscode.DiagnosticSeverity.Information;
  const diagnostic = new vscode.Diagnostic(toRange(d.range), d.message, severity);
  diagnostic.source = d.source;
  return diagnostic;
}

function toCompletion(item) {
  const completion = new vscode.CompletionItem(item.label, vscode.CompletionItemKind.Function);
  completion.detail = item.detail;
  completion.documentation = item.documentation;
  if (item.textEdit) {
    completion.range = toRange(item.textEdit.range);
    completion.insertText = item.textEdit.newText;
  }
  return completion;
}

function toHover(hover) {
  const contents = hover.contents.kind === 'markdown'
    ? new vscode.MarkdownString(hover.contents.value) : hover.contents.value;
  return new vscode.Hover(contents, hover.range ? toRange(hover.range) : undefined);
}

function toSymbol(symbol) {
  // The protocol counts symbol kinds from 1, VS Code from 0.
  return new vscode.DocumentSymbol(symbol.name, symbol.detail || '', symbol.kind - 1, toRange(symbol.range),
    toRange(symbol.selectionRange));
}

function settings() {
  const configuration = vscode.workspace.getConfiguration('qelwright');
  return { libraryPath: configuration.get('libraryPath', []), warnings: configuration.get('warnings', true) };
}

// ---- the extension ----

let connection;

function activate(context) {
  const diagnostics = vscode.languages.createDiagnosticCollection(LANGUAGE);
  context.subscriptions.push(diagnostics);
  const command = vscode.workspace.getConfiguration('qelwright').get('server.path', 'qel-lsp');
  connection = new Connection(command, [], (method, params) => {
    if (method === 'textDocument/publishDiagnostics')
      diagnostics.set(vscode.Uri.parse(params.uri), params.diagnostics.map(toDiagnostic));
  }, (reason) => {
    if (reason !== 0)
      vscode.window.showErrorMessage(`The language server ${command} could not run (${reason}); ` +
        'the setting qelwright.server.path names it.');
  });

  const folders = vscode.workspace.workspaceFolders;
  const ready = connection.request('initialize', {
    processId: process.pid,
    rootUri: folders && folders.length ? folders[0].uri.toString() : null,
    workspaceFolders: folders ? folders.map((f) => ({ uri: f.uri.toString(), name: f.name })) : null,
    initializationOptions: settings(),
    capabilities: {
      general: { positionEncodings: ['utf-16'] },
      textDocument: {
        synchronization: { didSave: true },
        hover: { contentFormat: ['markdown', 'plaintext'] },
        documentSymbol: { hierarchicalDocumentSymbolSupport: true },
        publishDiagnostics: {},
      },
    },
  }).then(() => connection.notify('initialized', {}));
  ready.catch(() => {});

  const ours = (document) => document.languageId === LANGUAGE;
  const open = (document) => {
    if (!ours(document)) return;
    connection.notify('textDocument/didOpen', {
      textDocument: { uri: document.uri.toString(), languageId: LANGUAGE, version: document.version,
        text: document.getText() },
    });
  };
  const afterStart = (work) => (...args) => ready.then(() => work(...args)).catch(() => {});
  // A server that is not running answers nothing.
  const ask = (method, params) => ready.then(() => connection.request(method, params)).catch(() => null);
  const selector = { language: LANGUAGE };
  context.subscriptions.push(
    vscode.workspace.onDidOpenTextDocument(afterStart(open)),
    vscode.workspace.onDidChangeTextDocument(afterStart((event) => {
      if (!ours(event.document) || event.contentChanges.length === 0) return;
      connection.notify('textDocument/didChange', {
        textDocument: { uri: event.document.uri.toString(), version: event.document.version },
        contentChanges: event.contentChanges.map((c) => ({ range: fromRange(c.range), text: c.text })),
      });
    })),
    vscode.workspace.onDidSaveTextDocument(afterStart((document) => {
      connection.notify('textDocument/didSave', { textDocument: { uri: document.uri.toString() } });
    })),
    vscode.workspace.onDidCloseTextDocument(afterStart((document) => {
      if (ours(document))
        connection.notify('textDocument/didClose', { textDocument: { uri: document.uri.toString() } });
    })),
    vscode.workspace.onDidChangeConfiguration(afterStart((event) => {
      if (event.affectsConfiguration('qelwright'))
        connection.notify('workspace/didChangeConfiguration', { settings: { qelwright: settings() } });
    })),
    vscode.languages.registerCompletionItemProvider(selector, {
      provideCompletionItems: (document, position) =>
        ask('textDocument/completion', at(document, position))
          .then((items) => (items || []).map(toCompletion)),
    }, '_'),
    vscode.languages.registerHoverProvider(selector, {
      provideHover: (document, position) =>
        ask('textDocument/hover', at(document, position))
          .then((hover) => (hover ? toHover(hover) : null)),
    }),
    vscode.languages.registerDefinitionProvider(selector, {
      provideDefinition: (document, position) =>
        ask('textDocument/definition', at(document, position))
          .then((l) => (l ? new vscode.Location(vscode.Uri.parse(l.uri), toRange(l.range)) : null)),
    }),
    vscode.languages.registerDocumentSymbolProvider(selector, {
      provideDocumentSymbols: (document) =>
        ask('textDocument/documentSymbol', { textDocument: { uri: document.uri.toString() } })
          .then((symbols) => (symbols || []).map(toSymbol)),
    }),
  );
  afterStart(() => vscode.workspace.textDocuments.forEach(open))();
}

function deactivate() {
  return connection ? connection.stop() : undefined;
}

module.exports = { activate, deactivate };
