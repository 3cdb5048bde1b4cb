// Checks the screen page and the print page of one documentation project in
// headless Chromium:
//   - screen page: the open `details` of the outline follow the open depth,
//     clicking a `summary` toggles its group, every outline link meets an id;
//   - print page: every table-of-contents link meets an id, the runtime marker
//     reads "ready" after load and "prepared" under print media emulation.
// Keeps screenshots of both pages.
//
//   node print_check.mjs SCREEN.html PRINT.html OPEN_DEPTH OUT_DIR
//
// Exit status 77 (skipped) when Chromium or playwright-core is missing.

import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { runInChromium } from './chromium.mjs';

const [screenPage, printPage, openDepthText, outDir] = process.argv.slice(2);
if (!screenPage || !printPage || !openDepthText || !outDir) {
  console.error('usage: node print_check.mjs SCREEN.html PRINT.html OPEN_DEPTH OUT_DIR');
  process.exit(2);
}
const openDepth = Number(openDepthText);


const problems = [];
const check = (ok, message) => { if (!ok) problems.push(message); };

// Links of `selector` whose fragment names no element.
const unresolved = (tab, selector) => tab.evaluate((sel) => {
  const links = [...document.querySelectorAll(sel)];
  const missing = links.filter((a) => {
    const id = decodeURIComponent(a.getAttribute('href').slice(1));
    return id === '' || !document.getElementById(id);
  }).map((a) => a.getAttribute('href'));
  return { total: links.length, missing };
}, selector);

async function checkScreen(tab) {
  await tab.goto(pathToFileURL(path.resolve(screenPage)).href, { waitUntil: 'load' });
  // Each group at nesting depth d (1 at the top) starts open when d < open depth.
  const groups = await tab.evaluate(() => [...document.querySelectorAll('.pwz-outline-tree details')].map((d) => {
    let depth = 0;
    for (let e = d; e; e = e.parentElement) if (e.tagName === 'DETAILS') depth += 1;
    return { depth, open: d.open };
  }));
  check(groups.length > 0, 'screen: the outline has no groups');
  const expectedOpen = groups.filter((g) => g.depth < openDepth).length;
  const open = groups.filter((g) => g.open).length;
  check(open === expectedOpen, `screen: ${open} open outline groups, expected ${expectedOpen}`);
  for (const g of groups) {
    check(g.open === g.depth < openDepth, `screen: a group at depth ${g.depth} is ${g.open ? 'open' : 'closed'}`);
  }

  // Clicking a summary toggles its group, both ways.
  const closedVisible = await tab.evaluate(() => {
    const all = [...document.querySelectorAll('.pwz-outline-tree details')];
    return all.findIndex((d) => !d.open && d.querySelector(':scope > summary').offsetParent !== null);
  });
  for (const [index, label] of [[0, 'first group'], [closedVisible, 'first closed group']]) {
    if (index < 0) { problems.push(`screen: no ${label} to click`); continue; }
    const details = tab.locator('.pwz-outline-tree details').nth(index);
    const before = await details.evaluate((d) => d.open);
    await details.locator(':scope > summary .pwz-outline-toggle').click();
    const after = await details.evaluate((d) => d.open);
    check(after === !before, `screen: clicking the summary of the ${label} left it ${after ? 'open' : 'closed'}`);
    await details.locator(':scope > summary .pwz-outline-toggle').click();
    check(await details.evaluate((d) => d.open) === before, `screen: a second click did not restore the ${label}`);
  }

  const links = await unresolved(tab, '.pwz-outline a[href^="#"]');
  check(links.total > 0, 'screen: the outline has no links');
  for (const href of links.missing) problems.push(`screen: outline link without a target: ${href}`);
  const sections = await tab.evaluate(() => document.querySelectorAll('section.pwz-section').length);
  check(links.total === sections, `screen: ${links.total} outline links for ${sections} sections`);
  await tab.screenshot({ path: path.join(outDir, 'screen.png'), fullPage: true });
  return links.total;
}

async function checkPrint(tab) {
  await tab.emulateMedia({ media: 'screen' });
  await tab.goto(pathToFileURL(path.resolve(printPage)).href, { waitUntil: 'load' });
  const marker = () => tab.evaluate(() => document.documentElement.getAttribute('data-pwz-print-runtime'));
  check(await marker() === 'ready', `print: runtime marker after load is ${await marker()}`);
  const links = await unresolved(tab, '.pwz-pdf-toc a[href^="#"]');
  check(links.total > 0, 'print: the table of contents has no links');
  for (const href of links.missing) problems.push(`print: contents link without a target: ${href}`);
  await tab.emulateMedia({ media: 'print' });
  try {
    await tab.waitForFunction(
      () => document.documentElement.getAttribute('data-pwz-print-runtime') === 'prepared', null, { timeout: 5000 });
  } catch {
    problems.push(`print: runtime marker under print media is ${await marker()}`);
  }
  await tab.screenshot({ path: path.join(outDir, 'print-media.png'), fullPage: true });
  return links.total;
}

fs.mkdirSync(outDir, { recursive: true });
await runInChromium(problems, async (tab) => {
  const outline = await checkScreen(tab);
  const toc = await checkPrint(tab);
  console.log(`checked ${outline} outline links and ${toc} contents links`);
});
