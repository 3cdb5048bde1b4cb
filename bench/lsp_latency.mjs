// Time from a didChange to its publishDiagnostics, through the protocol
// packages an editor extension uses, for generated documents of several sizes
// (best and median of several changes each).
//
//   bash scripts/setup.sh      # installs the packages into .deps/lsp-client
//   NODE_PATH=.deps/lsp-client/node_modules node bench/lsp_latency.mjs build/vellumforge [LINES...] [--runs N]
//
// LINES defaults to 2500 5000 10000 20000. Each change alternates between two
// texts of the same size (one module name differs) so that every change is
// a real one; the documents build a model without diagnostics, so the whole
// pipeline runs, the Rust preflight included. With --errors every tenth
// module names an unknown subject, so each change also places diagnostics.

import { createRequire } from 'node:module';
import { spawn } from 'node:child_process';
import { performance } from 'node:perf_hooks';

const args = process.argv.slice(2);
const binary = args.shift();
if (!binary) {
  console.error('usage: node bench/lsp_latency.mjs VELLUMFORGE [LINES...] [--runs N] [--errors]');
  process.exit(2);
}
let runs = 9;
let withErrors = false;
const sizes = [];
while (args.length > 0) {
  const arg = args.shift();
  if (arg === '--runs') runs = Number(args.shift());
  else if (arg === '--errors') withErrors = true;
  else sizes.push(Number(arg));
}
if (sizes.length === 0) sizes.push(2500, 5000, 10000, 20000);

const require = createRequire(import.meta.url);
const rpc = require('vscode-jsonrpc/node');
const lsp = require('vscode-languageserver-protocol/node');

// A mixed document of exactly `lines` lines: narrative sections with
// paragraphs, and per group a module, a record type, a requirement, four
// functions and their relationships. `variant` changes one module's name.
function generate(lines, variant) {
  const out = [
    'Generated Editor Document', '', 'A generated design used to time the language server.', '',
    '  Author: Benchmark', '  Version: v2026.01.01', '', '1 Root', '',
    'The root system holds every module.', '',
    '  vfg:', '    language: vfg', '    version: 1', '    root: root', '',
    '  system:', '    id: root', '    name: Root system', '',
  ];
  for (let g = 0; ; g += 1) {
    const group = [];
    const rel = (predicate, subject, object) =>
      group.push('  relationship:', `    predicate: ${predicate}`, `    subject: ${subject}`, `    object: ${object}`, '');
    const module = `mod${g}`;
    const type = `Rec${g}`;
    const requirement = `REQ-${g}`;
    group.push(`${g + 2} Module ${g}`, '',
      `Module ${g} keeps the records of part ${g} and answers the requests of the`,
      'modules before it; its functions are listed below.', '');
    group.push('  module:', `    id: ${module}`, `    name: Module ${g}${g === 0 ? variant : ''}`,
      `    description: Generated module number ${g}.`, '');
    group.push('  type:', `    id: ${type}`, '    kind: record', '    fields:', '      - name: count', '        type: u32',
      '      - name: label', '        type: string', '        optional: true', '');
    group.push('  requirement:', `    id: ${requirement}`, `    statement: Module ${g} shall answer within 10 ms.`,
      '    priority: high', '');
    rel('contains', 'root', module);
    rel('contains', module, type);
    rel('contains', module, requirement);
    rel('uses', module, withErrors && g % 10 === 9 ? `Missing${g}` : type);
    rel('references', requirement, type);
    if (g > 0) rel('depends-on', module, `mod${g - 1}`);
    for (let f = 0; f < 4; f += 1) {
      const fn = `fn${g}_${f}`;
      group.push('  function:', `    id: ${fn}`, '    parameters:', '      - name: input', '        type: u32',
        `    return_type: ${type}`, '');
      rel('contains', module, fn);
      rel(f === 0 ? 'satisfies' : 'uses', fn, f === 0 ? requirement : type);
    }
    if (out.length + group.length > lines) break;
    out.push(...group);
  }
  // Whole groups only; narrative lines make up the exact size.
  while (out.length < lines) out.push(`Closing note ${out.length}.`);
  return out.join('\n') + '\n';
}

const child = spawn(binary, ['lsp'], { stdio: ['pipe', 'pipe', 'inherit'] });
const connection = lsp.createProtocolConnection(
  new rpc.StreamMessageReader(child.stdout), new rpc.StreamMessageWriter(child.stdin));
let pending = null;
connection.onNotification(lsp.PublishDiagnosticsNotification.type, (params) => {
  if (pending && params.version === pending.version) pending.resolve(params);
});
connection.listen();

function waitFor(version) {
  return new Promise((resolve) => { pending = { version, resolve }; });
}

await connection.sendRequest(lsp.InitializeRequest.type, { processId: process.pid, rootUri: null, capabilities: {} });
await connection.sendNotification(lsp.InitializedNotification.type, {});

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const results = [];
let version = 0;
for (const lines of sizes) {
  const uri = `file:///bench/${lines}.vfg`;
  const texts = [generate(lines, ''), generate(lines, ' (edited)')];
  version += 1;
  let published = waitFor(version);
  await connection.sendNotification(lsp.DidOpenTextDocumentNotification.type, {
    textDocument: { uri, languageId: 'vfg', version, text: texts[0] },
  });
  const first = await published;
  const times = [];
  for (let run = 0; run < runs; run += 1) {
    version += 1;
    published = waitFor(version);
    const start = performance.now();
    await connection.sendNotification(lsp.DidChangeTextDocumentNotification.type, {
      textDocument: { uri, version }, contentChanges: [{ text: texts[(run + 1) % 2] }],
    });
    await published;
    times.push(performance.now() - start);
  }
  await connection.sendNotification(lsp.DidCloseTextDocumentNotification.type, { textDocument: { uri } });
  const best = Math.min(...times);
  results.push({ lines, bytes: Buffer.byteLength(texts[0]), diagnostics: first.diagnostics.length, best, median: median(times) });
}

await connection.sendRequest(lsp.ShutdownRequest.type);
await connection.sendNotification(lsp.ExitNotification.type);
connection.dispose();

console.log(`didChange -> publishDiagnostics, ${runs} changes per size${withErrors ? ', with errors' : ''}`);
console.log('lines\tbytes\tdiagnostics\tbest ms\tmedian ms\tbest us/line');
for (const r of results) {
  console.log(`${r.lines}\t${r.bytes}\t${r.diagnostics}\t${r.best.toFixed(1)}\t${r.median.toFixed(1)}\t${(1000 * r.best / r.lines).toFixed(2)}`);
}
