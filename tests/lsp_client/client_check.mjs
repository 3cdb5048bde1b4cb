// Drives `vellumforge lsp` with the protocol packages an editor extension uses:
// the server runs as a child process over stdio, and the client opens a
// document with errors, changes it to a valid one, sends a request the server
// does not offer, shuts it down and tells it to exit.
//
//   node client_check.mjs VELLUMFORGE
//
// Exit status 77 (skipped) when the packages are missing.

import { createRequire } from 'node:module';
import { spawn } from 'node:child_process';
import assert from 'node:assert/strict';

const [binary] = process.argv.slice(2);
if (!binary) {
  console.error('usage: node client_check.mjs VELLUMFORGE');
  process.exit(2);
}

const require = createRequire(import.meta.url);
let rpc;
let lsp;
try {
  rpc = require('vscode-jsonrpc/node');
  lsp = require('vscode-languageserver-protocol/node');
} catch {
  console.error('vscode-jsonrpc or vscode-languageserver-protocol not found (run scripts/setup.sh); skipping');
  process.exit(77);
}

const WAIT_MS = 20000;
const uri = 'file:///work/shop/broken.vfg';
// Two declaration errors; the second identifier stands after a character
// outside the basic plane, which counts two UTF-16 units.
const brokenText = 'Broken 😀 shop\n\n1 Elements\n\n  System:\n    id: shop\n\n  module:\n    name: é😀 2cart\n    id: 2cart\n';
// The same document mended: it builds a model that the Rust projection takes.
const validText = [
  'Shop', '', '1 Types', '',
  '  vfg:', '    language: vfg', '    version: 0.2.0', '    root: shop', '',
  '  system:', '    id: shop', '',
  '  type:', '    id: shop.Status', '    kind: enum', '    variants: [open, paid]', '',
  '  relationship:', '    predicate: contains', '    subject: shop', '    object: shop.Status', '',
].join('\r\n');
const expectedBroken = [
  {
    range: { start: { line: 4, character: 2 }, end: { line: 4, character: 8 } },
    severity: 1,
    code: 'VFG-V001',
    source: 'vellumforge',
    message: "unknown VFG declaration kind 'System'",
  },
  {
    range: { start: { line: 8, character: 14 }, end: { line: 8, character: 19 } },
    severity: 1,
    code: 'VFG-V003',
    source: 'vellumforge',
    message: "invalid VFG identifier '2cart'",
  },
];

const child = spawn(binary, ['lsp'], { stdio: ['pipe', 'pipe', 'pipe'] });
let stderr = '';
child.stderr.setEncoding('utf8');
child.stderr.on('data', (chunk) => { stderr += chunk; });
const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));

const connection = lsp.createProtocolConnection(
  new rpc.StreamMessageReader(child.stdout), new rpc.StreamMessageWriter(child.stdin));
const published = [];
let waiting = null;
connection.onNotification(lsp.PublishDiagnosticsNotification.type, (params) => {
  published.push(params);
  if (waiting) waiting();
});
connection.onError(([error]) => console.error(`connection error: ${error.message}`));
connection.listen();

function withTimeout(promise, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`no ${what} within ${WAIT_MS} ms`)), WAIT_MS);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

// The next publishDiagnostics notification not yet taken.
let taken = 0;
async function nextDiagnostics(what) {
  await withTimeout(new Promise((resolve) => {
    if (published.length > taken) return resolve();
    waiting = () => { waiting = null; resolve(); };
  }), what);
  return published[taken++];
}

let failed = false;
try {
  const init = await withTimeout(connection.sendRequest(lsp.InitializeRequest.type, {
    processId: process.pid,
    rootUri: null,
    capabilities: { general: { positionEncodings: ['utf-16'] } },
  }), 'initialize result');
  assert.deepEqual(init, {
    capabilities: {
      positionEncoding: 'utf-16',
      textDocumentSync: { openClose: true, change: lsp.TextDocumentSyncKind.Full, save: { includeText: true } },
    },
    serverInfo: { name: 'vellumforge-language-server', version: init.serverInfo?.version },
  });
  assert.match(init.serverInfo.version, /^\d+\.\d+\.\d+/);
  await connection.sendNotification(lsp.InitializedNotification.type, {});

  await connection.sendNotification(lsp.DidOpenTextDocumentNotification.type, {
    textDocument: { uri, languageId: 'vfg', version: 1, text: brokenText },
  });
  const opened = await nextDiagnostics('diagnostics after didOpen');
  assert.deepEqual(opened, { uri, version: 1, diagnostics: expectedBroken });

  await connection.sendNotification(lsp.DidChangeTextDocumentNotification.type, {
    textDocument: { uri, version: 2 },
    contentChanges: [{ text: validText }],
  });
  const changed = await nextDiagnostics('diagnostics after didChange');
  assert.deepEqual(changed, { uri, version: 2, diagnostics: [] });

  // A request the server does not offer.
  await assert.rejects(
    withTimeout(connection.sendRequest(lsp.HoverRequest.type, { textDocument: { uri }, position: { line: 0, character: 0 } }),
      'hover response'),
    (error) => {
      assert.ok(error instanceof rpc.ResponseError, `expected a response error, got ${error}`);
      assert.equal(error.code, rpc.ErrorCodes.MethodNotFound);
      assert.equal(error.code, -32601);
      assert.equal(error.message, 'Method not found');
      return true;
    });

  await connection.sendNotification(lsp.DidCloseTextDocumentNotification.type, { textDocument: { uri } });
  const closed = await nextDiagnostics('diagnostics after didClose');
  assert.deepEqual(closed, { uri, diagnostics: [] });

  const shutdown = await withTimeout(connection.sendRequest(lsp.ShutdownRequest.type), 'shutdown result');
  assert.equal(shutdown, null);
  await connection.sendNotification(lsp.ExitNotification.type);
  const status = await withTimeout(exited, 'exit of the server');
  assert.deepEqual(status, { code: 0, signal: null });
  assert.equal(published.length, 3, 'one publishDiagnostics per open, change and close');
  assert.equal(stderr, '', 'the server writes nothing to standard error');
  console.log('initialize, didOpen, didChange, unknown request, didClose, shutdown and exit: ok');
} catch (error) {
  failed = true;
  console.error(error.stack || String(error));
  if (stderr) console.error(`server stderr:\n${stderr}`);
} finally {
  connection.dispose();
  if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
}
process.exit(failed ? 1 : 0);
