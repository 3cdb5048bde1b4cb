// Headless Chromium for the browser checks, driven through playwright-core.
//
// `runInChromium(problems, run)` opens one tab (console errors and page errors
// are added to `problems`), hands it to `run`, closes the browser, prints the
// problems and ends the process: status 0 without problems, 1 with some, 77
// (skipped) when Chromium or playwright-core is missing.

import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const chromiumPath = process.env.VF_CHROMIUM || '/usr/bin/chromium';

function loadPlaywright() {
  const require = createRequire(import.meta.url);
  let playwright;
  try {
    playwright = require('playwright-core');
  } catch {
    console.error('playwright-core not found (run scripts/setup.sh); skipping');
    process.exit(77);
  }
  if (!fs.existsSync(chromiumPath)) {
    console.error(`${chromiumPath} not found (run scripts/setup.sh); skipping`);
    process.exit(77);
  }
  return playwright;
}

export async function runInChromium(problems, run) {
  const playwright = loadPlaywright();
  const userData = fs.mkdtempSync(path.join(os.tmpdir(), 'vf-chromium-'));
  let context;
  try {
    context = await playwright.chromium.launchPersistentContext(userData, {
      executablePath: chromiumPath,
      headless: true,
      viewport: { width: 1280, height: 900 },
      args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
             '--disable-component-update', '--disable-sync', '--disable-quic'],
    });
    const tab = context.pages()[0] || await context.newPage();
    tab.on('console', (message) => {
      if (message.type() === 'error') problems.push(`console error: ${message.text()}`);
    });
    tab.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
    await run(tab);
  } catch (error) {
    problems.push(`browser run failed: ${error.stack || error.message}`);
  } finally {
    if (context) await context.close();
    fs.rmSync(userData, { recursive: true, force: true });
  }
  for (const problem of problems) console.error(problem);
  process.exit(problems.length === 0 ? 0 : 1);
}
