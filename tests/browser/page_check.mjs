// Opens a generated documentation page in headless Chromium and checks that
// it loads without console errors, that every in-page link meets an element,
// and keeps a full-page screenshot.
//
//   node page_check.mjs PAGE.html SCREENSHOT.png
//
// Exit status 77 (skipped) when Chromium or playwright-core is missing.

import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { runInChromium } from './chromium.mjs';

const [page, screenshot] = process.argv.slice(2);
if (!page || !screenshot) {
  console.error('usage: node page_check.mjs PAGE.html SCREENSHOT.png');
  process.exit(2);
}


const problems = [];
await runInChromium(problems, async (tab) => {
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
});
