// Checks a documentation project's pages as a reader sees them, in headless
// Chromium:
//   - screen page on a phone (390x844) and on a desktop (1280x900): nothing
//     scrolls sideways, paragraphs use the width (at least 300 px on the
//     phone), every image loads, and each heading reached through an outline
//     link shows fully below the sticky header, as does the outline's title;
//   - print page under print media at about a printed page's width: no code
//     block is clipped or scrolls, headings and captions keep with what
//     follows, the cover and the contents end their pages, the contents have
//     no leaders, the title shows when there is no cover, every image loads.
// Screenshots of each view go to OUT_DIR.
//
//   node reader_check.mjs SCREEN.html PRINT.html OUT_DIR
//
// Exit status 77 (skipped) when Chromium or playwright-core is missing.

import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { runInChromium } from './chromium.mjs';

const [screenPage, printPage, outDir] = process.argv.slice(2);
if (!screenPage || !printPage || !outDir) {
  console.error('usage: node reader_check.mjs SCREEN.html PRINT.html OUT_DIR');
  process.exit(2);
}

const problems = [];
const check = (ok, message) => { if (!ok) problems.push(message); };

const open = async (tab, page) => {
  await tab.goto(pathToFileURL(path.resolve(page)).href, { waitUntil: 'load' });
  const broken = await tab.evaluate(() =>
    [...document.images].filter((img) => !img.complete || img.naturalWidth === 0).map((img) => img.className));
  return broken;
};

// Waits until the page has stopped scrolling (the style sheets scroll smoothly).
const settle = (tab) => tab.evaluate(() => new Promise((resolve) => {
  let last = -1;
  let still = 0;
  const step = () => {
    const y = window.scrollY;
    still = y === last ? still + 1 : 0;
    last = y;
    if (still >= 5) resolve();
    else requestAnimationFrame(step);
  };
  requestAnimationFrame(step);
}));

async function checkScreen(tab, name, width, height) {
  const view = `screen ${width}x${height}`;
  await tab.setViewportSize({ width, height });
  const broken = await open(tab, screenPage);
  for (const image of broken) problems.push(`${name} ${view}: image not loaded: ${image}`);

  const layout = await tab.evaluate(() => {
    const widths = [...document.querySelectorAll('.pwz-paragraph')].map((p) => p.getBoundingClientRect().width);
    return {
      scrollWidth: document.documentElement.scrollWidth,
      innerWidth: window.innerWidth,
      paragraphs: widths.length,
      narrowest: widths.length ? Math.min(...widths) : 0,
    };
  });
  check(layout.scrollWidth <= layout.innerWidth,
    `${name} ${view}: the page is ${layout.scrollWidth} px wide and scrolls sideways`);
  check(layout.paragraphs > 0, `${name} ${view}: no paragraphs`);
  if (width <= 400) {
    check(layout.narrowest >= 300, `${name} ${view}: a paragraph is only ${layout.narrowest} px wide`);
  }
  await tab.screenshot({ path: path.join(outDir, `${name}-screen-${width}.png`) });

  // Follows a spread of outline links; each heading must show below the header.
  const total = await tab.locator('.pwz-outline-link').count();
  check(total > 0, `${name} ${view}: the outline has no links`);
  const picks = [...new Set([0, 1, 2, Math.floor(total / 3), Math.floor(total / 2), Math.floor((2 * total) / 3),
    total - 2, total - 1].filter((k) => k >= 0 && k < total))];
  for (const k of picks) {
    const link = tab.locator('.pwz-outline-link').nth(k);
    const href = await link.getAttribute('href');
    await link.click();
    await settle(tab);
    const seen = await tab.evaluate((fragment) => {
      const target = document.getElementById(decodeURIComponent(fragment.slice(1)));
      if (!target) return null;
      const heading = target.querySelector('.pwz-section-title') || target;
      const header = document.querySelector('.pwz-header');
      const headerBottom = header && getComputedStyle(header).position === 'sticky'
        ? header.getBoundingClientRect().bottom : 0;
      return { top: heading.getBoundingClientRect().top, headerBottom, height: window.innerHeight };
    }, href);
    if (!seen) { problems.push(`${name} ${view}: outline link without a target: ${href}`); continue; }
    check(seen.top >= seen.headerBottom - 0.5 && seen.top < seen.height,
      `${name} ${view}: the heading of ${href} is at ${seen.top.toFixed(1)} px, the header ends at ` +
      `${seen.headerBottom.toFixed(1)} px`);
  }

  // Once scrolled, a sticky outline's title stays below the header.
  const sidebar = await tab.evaluate(() => {
    const outline = document.querySelector('.pwz-outline');
    const title = document.querySelector('.pwz-outline-title');
    const header = document.querySelector('.pwz-header');
    if (!outline || !title || !header || getComputedStyle(outline).position !== 'sticky') return null;
    return { top: title.getBoundingClientRect().top, headerBottom: header.getBoundingClientRect().bottom };
  });
  if (sidebar) {
    check(sidebar.top >= sidebar.headerBottom,
      `${name} ${view}: the outline title is at ${sidebar.top.toFixed(1)} px, under the header ending at ` +
      `${sidebar.headerBottom.toFixed(1)} px`);
  }
  await tab.screenshot({ path: path.join(outDir, `${name}-screen-${width}-followed.png`) });
  return picks.length;
}

async function checkPrint(tab, name) {
  // About the width of a printed page's content (Letter or A4 less margins).
  await tab.setViewportSize({ width: 720, height: 1000 });
  await tab.emulateMedia({ media: 'print' });
  const broken = await open(tab, printPage);
  for (const image of broken) problems.push(`${name} print: image not loaded: ${image}`);

  const print = await tab.evaluate(() => {
    const style = (e, pseudo) => getComputedStyle(e, pseudo);
    const clipped = [...document.querySelectorAll('pre, code')].filter((e) => {
      const s = style(e);
      return e.scrollWidth > e.clientWidth + 1 || s.overflowX === 'auto' || s.overflowX === 'scroll' ||
        (s.whiteSpace !== 'pre-wrap' && s.whiteSpace !== 'break-spaces');
    }).length;
    const keepers = '.pwz-section-title, .pwz-code-caption, .pwz-codeblock-caption, .pwz-table-caption';
    const loose = [...document.querySelectorAll(keepers)].filter((e) => style(e).breakAfter !== 'avoid')
      .map((e) => e.className);
    const splittable = [...document.querySelectorAll('.pwz-codeblock, .pwz-figure, .pwz-admonition, .pwz-table')]
      .filter((e) => style(e).breakInside !== 'avoid').map((e) => e.className);
    const pageEnders = [...document.querySelectorAll('.pwz-print-page-break-after')]
      .filter((e) => style(e).breakAfter !== 'page').map((e) => e.className);
    const leaders = [...document.querySelectorAll('.pwz-pdf-toc-link')]
      .filter((e) => style(e, '::after').content !== 'none' && style(e, '::after').display !== 'none').length;
    const cover = document.querySelector('.pwz-cover');
    const title = document.querySelector('head > title');
    return {
      blocks: document.querySelectorAll('pre').length,
      clipped, loose, splittable, pageEnders, leaders,
      titleShown: cover !== null || (title !== null && style(title).display !== 'none' &&
        title.getBoundingClientRect().height > 0),
      scrollWidth: document.documentElement.scrollWidth,
    };
  });
  check(print.clipped === 0,
    `${name} print: ${print.clipped} pre or code elements of ${print.blocks} code blocks clip or scroll`);
  for (const c of new Set(print.loose)) problems.push(`${name} print: "${c}" may be left alone at a page foot`);
  for (const c of new Set(print.splittable)) problems.push(`${name} print: "${c}" may split across pages`);
  for (const c of new Set(print.pageEnders)) problems.push(`${name} print: "${c}" does not end its page`);
  check(print.leaders === 0, `${name} print: ${print.leaders} contents entries have leaders without page numbers`);
  check(print.titleShown, `${name} print: neither a cover nor the title shows`);
  check(print.scrollWidth <= 720, `${name} print: the page is ${print.scrollWidth} px wide`);
  await tab.screenshot({ path: path.join(outDir, `${name}-print-media.png`) });
  await tab.emulateMedia({ media: 'screen' });
  return print.blocks;
}

fs.mkdirSync(outDir, { recursive: true });
const name = path.basename(screenPage).replace(/\.html$/, '');
await runInChromium(problems, async (tab) => {
  let followed = 0;
  for (const [width, height] of [[390, 844], [1280, 900]]) followed += await checkScreen(tab, name, width, height);
  const blocks = await checkPrint(tab, name);
  console.log(`${name}: followed ${followed} outline links, checked ${blocks} code blocks in print`);
});
