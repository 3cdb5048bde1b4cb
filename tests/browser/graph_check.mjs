// Opens generated SVG graphs in headless Chromium and checks them as a user
// meets them: the file parses, every node has one hover target, the pointer on
// a node shows its panel inside the view box at the place the hover script
// computes, leaving hides it after the delay, the pointer can travel onto the
// panel and its links, which carry the expected targets; no script errors.
//
//   node graph_check.mjs OUT_DIR LINK_ROOT
//
// OUT_DIR holds the graphs written by run_graph_check.sh; LINK_ROOT is the
// absolute directory of the recovered model's sources. Screenshots are left
// in OUT_DIR. Exit status 77 (skipped) when Chromium or playwright-core is
// missing.

import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { runInChromium } from './chromium.mjs';

const [outDir, linkRoot] = process.argv.slice(2);
if (!outDir || !linkRoot) {
  console.error('usage: node graph_check.mjs OUT_DIR LINK_ROOT');
  process.exit(2);
}


const HIDE_DELAY_MS = 180;
const HIDE_JITTER_MS = 30;
// How late a hide may come on a loaded machine (the input event's time stamp
// is taken when it is queued, before the page handles it).
const HIDE_LATE_MS = 1000;
const GAP = 12;
const MARGIN = 8;
// A point that no node, edge or panel covers: nodes start at 48, panels at 8.
const BLANK = { x: 3, y: 3 };

// Link paths escape only space, '#', '%' and '?'.
const escapePath = (text) => text.replace(/[ #%?]/g, (c) => ({ ' ': '%20', '#': '%23', '%': '%25', '?': '%3F' })[c]);
const root = escapePath(linkRoot.replace(/\\/g, '/'));
// The recovered fixture's evidence: each node's source lines, in panel order.
const vscodeLinks = {
  'shop': [`vscode://file${root}/Cargo.toml:1:1`],
  'shop.orders': [`vscode://file${root}/src/orders.rs:1:1`],
  'shop.billing': [],
  'shop.Repo': [`vscode://file${root}/src/lib.rs:4:1`],
  'shop.orders.Order': [`vscode://file${root}/src/orders.rs:3:1`],
  'shop.billing.Order': [`vscode://file${root}/src/billing.rs:1:1`],
  'shop.Repo.save': [`vscode://file${root}/src/lib.rs:5:5`],
};

const problems = [];
const check = (ok, message) => { if (!ok) problems.push(message); };
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Loads one SVG file, checks that it parses, and sizes the view to it.
async function open(tab, file) {
  const text = fs.readFileSync(file, 'utf8');
  // Off every node first: the new page would see the pointer where the last
  // one left it.
  await tab.mouse.move(BLANK.x, BLANK.y);
  await tab.goto(pathToFileURL(path.resolve(file)).href, { waitUntil: 'load' });
  const state = await tab.evaluate((source) => {
    const parsed = new DOMParser().parseFromString(source, 'image/svg+xml');
    const rootElement = document.documentElement;
    return {
      parseErrors: parsed.getElementsByTagName('parsererror').length
        + document.getElementsByTagName('parsererror').length,
      isSvg: rootElement.localName === 'svg' && rootElement.namespaceURI === 'http://www.w3.org/2000/svg',
      width: Number(rootElement.getAttribute('width')),
      height: Number(rootElement.getAttribute('height')),
    };
  }, text);
  check(state.parseErrors === 0, `${path.basename(file)}: the SVG does not parse`);
  check(state.isSvg, `${path.basename(file)}: the document element is not an SVG root`);
  await tab.setViewportSize({ width: Math.max(state.width, 320), height: Math.max(state.height, 200) });
  return state;
}

// Node ids, hover-target ids and the centre of every hit box, in client units.
async function inventory(tab) {
  return tab.evaluate(() => {
    const nodes = [...document.querySelectorAll('g.vfg-node')].map((g) => g.getAttribute('data-vfg-id'));
    const targets = [...document.querySelectorAll('g.vfg-hover-target')].map((target) => {
      const box = target.querySelector('.vfg-node-hitbox').getBoundingClientRect();
      return { id: target.getAttribute('data-vfg-hover-for'), x: box.x + box.width / 2, y: box.y + box.height / 2 };
    });
    return { nodes, targets };
  });
}

// Which targets are active, and where the given target's panel stands.
async function panelState(tab, id) {
  return tab.evaluate((wanted) => {
    const targets = [...document.querySelectorAll('g.vfg-hover-target')];
    const target = targets.find((t) => t.getAttribute('data-vfg-hover-for') === wanted);
    const panel = target.querySelector('.vfg-tooltip-panel');
    const view = document.documentElement.viewBox.baseVal;
    const match = /^translate\(([-0-9.e]+) ([-0-9.e]+)\)$/.exec(panel.getAttribute('transform') || '');
    const links = [...panel.querySelectorAll('a.vfg-source-link')].map((a) => {
      const box = a.querySelector('text').getBoundingClientRect();
      const hit = document.elementFromPoint(box.x + Math.min(box.width / 2, 40), box.y + box.height / 2);
      return { href: a.getAttribute('href'), reachable: hit !== null && hit.closest('a') === a };
    });
    return {
      active: targets.filter((t) => t.classList.contains('is-active')).map((t) => t.getAttribute('data-vfg-hover-for')),
      visible: getComputedStyle(panel).visibility === 'visible',
      x: match ? Number(match[1]) : null,
      y: match ? Number(match[2]) : null,
      width: Number(panel.getAttribute('data-width')),
      height: Number(panel.getAttribute('data-height')),
      view: { x: view.x, y: view.y, width: view.width, height: view.height },
      links,
    };
  }, id);
}

// The panel's place as the hover script computes it from the pointer (the
// graphs are shown unscaled at the page origin: user units are client units).
function expectedPlace(pointer, state) {
  const { view, width, height } = state;
  let x = pointer.x - width / 2;
  x = Math.max(view.x + MARGIN, Math.min(x, view.x + view.width - width - MARGIN));
  let y = pointer.y + GAP;
  if (y + height > view.y + view.height - MARGIN) y = pointer.y - height - GAP;
  y = Math.max(view.y + MARGIN, Math.min(y, view.y + view.height - height - MARGIN));
  return { x, y };
}

// Records when the pointer leaves the target's hit box or panel and when the
// target loses "is-active"; read back by hideDelay. The leaving time is the
// event's own time stamp, taken before any listener ran, so a pause between
// the graph's listener (which starts the timer) and this one does not shorten
// the measured delay.
async function watchHide(tab, id) {
  await tab.evaluate((wanted) => {
    const target = [...document.querySelectorAll('g.vfg-hover-target')]
      .find((t) => t.getAttribute('data-vfg-hover-for') === wanted);
    const watch = { leftAt: null, hiddenAt: null };
    window.vfWatch = watch;
    const left = (event) => { watch.leftAt = event.timeStamp; watch.hiddenAt = null; };
    target.querySelector('.vfg-node-hitbox').addEventListener('pointerleave', left);
    target.querySelector('.vfg-tooltip-panel').addEventListener('pointerleave', left);
    new MutationObserver(() => {
      if (!target.classList.contains('is-active') && watch.hiddenAt === null) watch.hiddenAt = performance.now();
    }).observe(target, { attributes: true, attributeFilter: ['class'] });
  }, id);
}

async function hideDelay(tab) {
  let watch;
  for (let waited = 0; waited < HIDE_DELAY_MS + HIDE_LATE_MS; waited += 60) {
    await sleep(60);
    watch = await tab.evaluate(() => window.vfWatch);
    if (watch.hiddenAt !== null) break;
  }
  if (watch.leftAt === null || watch.hiddenAt === null) return null;
  return watch.hiddenAt - watch.leftAt;
}

function checkPlacement(label, pointer, state) {
  check(state.visible, `${label}: the panel is not visible on pointer-over`);
  if (state.x === null) {
    check(false, `${label}: the panel has no translate transform`);
    return;
  }
  const want = expectedPlace(pointer, state);
  check(Math.abs(state.x - want.x) < 0.51 && Math.abs(state.y - want.y) < 0.51,
    `${label}: panel at (${state.x}, ${state.y}), expected (${want.x}, ${want.y})`);
  const { view } = state;
  if (state.width + 2 * MARGIN <= view.width) {
    check(state.x >= view.x + MARGIN - 0.01 && state.x + state.width <= view.x + view.width - MARGIN + 0.01,
      `${label}: the panel leaves the view box horizontally (x ${state.x}, width ${state.width})`);
  }
  if (state.height + 2 * MARGIN <= view.height) {
    check(state.y >= view.y + MARGIN - 0.01 && state.y + state.height <= view.y + view.height - MARGIN + 0.01,
      `${label}: the panel leaves the view box vertically (y ${state.y}, height ${state.height})`);
  }
}

// Hover behaviour and links of one graph; `links` maps node ids to hrefs, or
// is a function checking one target's hrefs. With `sample`, only every
// sample-th node and the last one are hovered.
async function checkHover(tab, file, links, sample = 1) {
  const started = performance.now();
  const name = path.basename(file);
  await open(tab, file);
  const { nodes, targets } = await inventory(tab);
  check(nodes.length > 0, `${name}: no nodes`);
  check(targets.length === nodes.length, `${name}: ${targets.length} hover targets for ${nodes.length} nodes`);
  check(JSON.stringify(targets.map((t) => t.id)) === JSON.stringify(nodes),
    `${name}: hover targets do not follow the nodes one to one`);

  const hovered = targets.filter((_, i) => i % sample === 0 || i === targets.length - 1);
  for (const target of hovered) {
    const label = `${name} ${target.id}`;
    await tab.mouse.move(BLANK.x, BLANK.y);
    await tab.mouse.move(target.x, target.y);
    const shown = await panelState(tab, target.id);
    check(JSON.stringify(shown.active) === JSON.stringify([target.id]),
      `${label}: active targets ${JSON.stringify(shown.active)} on pointer-over`);
    checkPlacement(label, target, shown);
    const hrefs = shown.links.map((l) => l.href);
    if (typeof links === 'function') {
      links(label, target.id, hrefs);
    } else {
      const want = links[target.id];
      check(want !== undefined, `${label}: a node that the fixture does not have`);
      if (want !== undefined) {
        check(JSON.stringify(hrefs) === JSON.stringify(want), `${label}: links ${JSON.stringify(hrefs)}, expected ${JSON.stringify(want)}`);
      }
    }
    for (const link of shown.links) check(link.reachable, `${label}: the link ${link.href} is covered by another element`);

    // Leaving the node hides the panel after the delay, not at once.
    await watchHide(tab, target.id);
    await tab.mouse.move(BLANK.x, BLANK.y);
    const delay = await hideDelay(tab);
    const hidden = await panelState(tab, target.id);
    check(hidden.active.length === 0 && !hidden.visible, `${label}: the panel stays open after the pointer left`);
    // Browser timers may fire a few milliseconds early or late under load; the
    // check is that the panel waits about the delay instead of closing at once.
    check(delay !== null && delay >= HIDE_DELAY_MS - HIDE_JITTER_MS && delay < HIDE_DELAY_MS + HIDE_LATE_MS,
      `${label}: hidden ${delay === null ? 'never' : `${Math.round(delay)} ms`} after leaving, expected ${HIDE_DELAY_MS} ms`);

    // Travelling from the node onto its panel keeps the panel open.
    await tab.mouse.move(target.x, target.y);
    const again = await panelState(tab, target.id);
    const below = again.y > target.y;
    const onto = { x: target.x, y: below ? again.y + again.height - 10 : again.y + 10 };
    await tab.mouse.move(onto.x, onto.y, { steps: 8 });
    await sleep(HIDE_DELAY_MS + 150);
    const kept = await panelState(tab, target.id);
    check(JSON.stringify(kept.active) === JSON.stringify([target.id]) && kept.visible,
      `${label}: the panel closed while the pointer rested on it`);
    check(kept.x === again.x && kept.y === again.y, `${label}: the panel moved while the pointer travelled onto it`);
    await watchHide(tab, target.id);
    await tab.mouse.move(BLANK.x, BLANK.y);
    const panelDelay = await hideDelay(tab);
    check(panelDelay !== null && panelDelay >= HIDE_DELAY_MS - 5,
      `${label}: leaving the panel hid it ${panelDelay === null ? 'never' : `after ${Math.round(panelDelay)} ms`}`);
  }

  // Straight from one node to another that its panel does not cover: the
  // first panel closes at once.
  if (targets.length >= 2) {
    const [first] = targets;
    await tab.mouse.move(first.x, first.y);
    const open = await panelState(tab, first.id);
    const covered = (t) => t.x >= open.x && t.x <= open.x + open.width && t.y >= open.y && t.y <= open.y + open.height;
    const second = targets.find((t) => t !== first && !covered(t));
    if (second) {
      await tab.mouse.move(second.x, second.y, { steps: 4 });
      const state = await panelState(tab, second.id);
      check(JSON.stringify(state.active) === JSON.stringify([second.id]),
        `${name}: from ${first.id} to ${second.id} leaves the active targets ${JSON.stringify(state.active)}`);
    }
  }
  console.log(`${name}: ${targets.length} hover targets, ${hovered.length} hovered (${((performance.now() - started) / 1000).toFixed(1)} s)`);
}

// A window smaller than the canvas, scrolled: the pointer still reaches the
// panel's place in user units (client position plus scroll offset).
async function checkScrolled(tab, file) {
  const name = `${path.basename(file)} scrolled`;
  const { width, height } = await open(tab, file);
  await tab.setViewportSize({ width: Math.max(Math.floor(width / 2), 320), height: Math.max(Math.floor(height / 3), 200) });
  const scroll = await tab.evaluate(() => {
    window.scrollTo(document.documentElement.scrollWidth, document.documentElement.scrollHeight);
    return { x: window.scrollX, y: window.scrollY };
  });
  check(scroll.x > 0 && scroll.y > 0, `${name}: the view does not scroll`);
  const { targets } = await inventory(tab);
  const inView = targets.filter((t) => t.x > 0 && t.y > 0 && t.x < width / 2 && t.y < height / 3);
  check(inView.length > 0, `${name}: no node in the scrolled view`);
  if (inView.length === 0) return;
  const target = inView[inView.length - 1];
  await tab.mouse.move(target.x, target.y);
  const state = await panelState(tab, target.id);
  checkPlacement(`${name} ${target.id}`, { x: target.x + scroll.x, y: target.y + scroll.y }, state);
  await tab.mouse.move(BLANK.x, BLANK.y);
}

// A graph opened, a screenshot taken, with and without a panel open (the view
// is the canvas: a full-page shot of an SVG document never completes).
async function screenshot(tab, file) {
  await open(tab, file);
  const base = file.replace(/\.svg$/, '');
  await tab.mouse.move(BLANK.x, BLANK.y);
  await tab.screenshot({ path: `${base}.png` });
  const { targets } = await inventory(tab);
  if (targets.length > 0) {
    const middle = targets[Math.floor(targets.length / 2)];
    await tab.mouse.move(middle.x, middle.y);
    await sleep(200);
    await tab.screenshot({ path: `${base}.hover.png` });
  }
}

await runInChromium(problems, async (tab) => {
  tab.on('requestfailed', (request) => problems.push(`request failed: ${request.url()}`));

  // The parse check must see a broken file.
  const broken = await tab.evaluate(() => new DOMParser()
    .parseFromString('<svg xmlns="http://www.w3.org/2000/svg"><text>\u0001</text></svg>', 'image/svg+xml')
    .getElementsByTagName('parsererror').length);
  check(broken > 0, 'the parse check does not notice an ill-formed SVG');

  await checkHover(tab, path.join(outDir, 'recovered.vscode.svg'), vscodeLinks);
  await checkHover(tab, path.join(outDir, 'recovered.file.svg'), (label, id, hrefs) => {
    check(hrefs.length > 0 || id === 'shop.billing', `${label}: no source links`);
    for (const href of hrefs) {
      check(href.startsWith(`file://${root}/`) && /\.(rs|toml)$/.test(href), `${label}: unexpected link ${href}`);
    }
  });
  await checkHover(tab, path.join(outDir, 'control.svg'), () => {});
  await checkScrolled(tab, path.join(outDir, 'order-service.hierarchy.svg'));
  await screenshot(tab, path.join(outDir, 'recovered.vscode.svg'));
  for (const name of ['order-service.hierarchy.svg', 'order-service.gravity.svg']) {
    await checkHover(tab, path.join(outDir, name),
      (label, id, hrefs) => check(hrefs.length === 0, `${label}: links without evidence`), 4);
    await screenshot(tab, path.join(outDir, name));
  }
});
