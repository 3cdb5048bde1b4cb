// Opens a generated documentation page in headless Chromium and checks that
// it loads without console errors, that every in-page link meets an element,
// and keeps a full-page screenshot.
//
//   node page_check.mjs PAGE.html SCREENSHOT.png
//
// Exit status 77 (skipped) when Chromium or playwright-core is missing.

import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const [page, screenshot] = process.argv.slice(2);
if (!page || !screenshot) {
  console.error('usage: node page_check.mjs PAGE.html SCREENSHOT.png');
  process.exit(2);
}

const chromiumPath = process.env.VF_CHROMIUM || '/usr/bin/chromium';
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

const userData = fs.mkdtempSync(path.join(os.tmpdir(), 'vf-chromium-'));
const problems = [];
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
  tab.on('requestfailed', (request) => problems.push(`request failed: ${request.url()}`));
  await tab.goto(pathToFileURL(path.resolve(page)).href, { waitUntil: 'load' });

  const links = await tab.evaluate(() => {
    const result = { total: 0, missing: [] };
    for (const a of document.querySelectorAll('a[href^="#"]')) {
      result.total += 1;
      const id = decodeURIComponent(a.getAttribute('href').slice(1));
      if (id === '' || !document.getElementById(id)) result.missing.push(a.getAttribute('href'));
    }
    return result;
  });
  for (const href of links.missing) problems.push(`in-page link without a target: ${href}`);
  if (links.total === 0) problems.push('the page has no in-page links');

  const images = await tab.evaluate(() =>
    [...document.images].filter((img) => !img.complete || img.naturalWidth === 0).map((img) => img.className));
  for (const name of images) problems.push(`image not loaded: ${name}`);

  fs.mkdirSync(path.dirname(path.resolve(screenshot)), { recursive: true });
  await tab.screenshot({ path: screenshot, fullPage: true });
  await tab.screenshot({ path: screenshot.replace(/\.png$/, '') + '.viewport.png' });
  console.log(`checked ${links.total} in-page links; screenshot ${screenshot}`);
} catch (error) {
  problems.push(`browser run failed: ${error.message}`);
} finally {
  if (context) await context.close();
  fs.rmSync(userData, { recursive: true, force: true });
}

for (const problem of problems) console.error(problem);
process.exit(problems.length === 0 ? 0 : 1);
