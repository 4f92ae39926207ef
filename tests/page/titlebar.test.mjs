// The title-bar script in a real browser: one strip and one bar per document, the timing of its
// start, the inline styles, the hover colours, where presses land, and the window actions.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';

import { launchBrowser, servePages } from './harness.mjs';

// The script exactly as the program carries it: the raw literal of TITLEBAR_SCRIPT.
const SOURCE = readFileSync(process.env.VELVARO_TITLEBAR_SOURCE, 'utf8');
const SCRIPT = SOURCE.slice(SOURCE.indexOf('R"JS(') + 5, SOURCE.indexOf(')JS"'));

const STRIP_STYLE = 'position:fixed;top:0;left:0;right:0;height:8px;z-index:2147483646;';
const BAR_STYLE = 'position:fixed;top:0;right:0;height:32px;display:flex;z-index:2147483647;';

// A page whose own content covers the top edge, to show that the strip and the bar lie above it.
const PAGE = `<!doctype html><html><body style="margin:0">
<div id="header" style="position:fixed;top:0;left:0;right:0;height:40px;z-index:1000;background:#222"></div>
<p style="margin-top:60px">content</p></body></html>`;

let browser;
let server;
before(async () => {
  browser = await launchBrowser();
  server = await servePages({ '/page.html': PAGE });
});
after(async () => {
  await server.close();
  await browser.close();
});

// A page with the script at document start (as main runs it); `api` installs a page API object
// whose window part records its calls in window.__calls.
async function open(t, { api = false, atStart = true } = {}) {
  const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
  t.after(() => context.close());
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e));
  if (api) {
    await page.addInitScript(() => {
      window.__calls = [];
      const record = (name) => () => { window.__calls.push(name); return Promise.resolve(); };
      window.__DESKTOP__ = { window: { minimize: record('minimize'), toggleMaximize: record('toggleMaximize'), close: record('close') } };
    });
  }
  if (atStart) await page.addInitScript(SCRIPT);
  await page.goto(`${server.origin}/page.html`);
  return { page, errors };
}

const counts = (page) => page.evaluate(() => ({
  strips: document.querySelectorAll('[data-desktop-drag-region]').length,
  bars: [...document.body.children].filter((e) => e.style.zIndex === '2147483647').length,
  flag: window.__vxTitlebarInjected,
}));

describe('title-bar script', () => {
  test('is plain ASCII with LF line ends, framed by line feeds, without timers', () => {
    assert.match(SCRIPT, /^\n[\x0a\x20-\x7e]*\n$/);
    assert.doesNotMatch(SCRIPT, /setTimeout|setInterval|requestAnimationFrame/);
  });

  test('two runs in one document add one strip and one bar', async (t) => {
    const { page, errors } = await open(t);
    await page.evaluate(SCRIPT);
    assert.deepEqual(await counts(page), { strips: 1, bars: 1, flag: true });
    assert.deepEqual(errors, []);
  });

  test('starts at once when the document is no longer loading', async (t) => {
    const { page } = await open(t, { atStart: false });
    assert.deepEqual(await counts(page), { strips: 0, bars: 0, flag: undefined });
    // Evaluated in one go: the elements must exist right after the script itself has run.
    const right_after = await page.evaluate(`${SCRIPT}; [document.readyState, document.querySelectorAll('[data-desktop-drag-region]').length]`);
    assert.deepEqual(right_after, ['complete', 1]);
  });

  test('strip, bar and buttons carry their exact styles and glyphs', async (t) => {
    const { page } = await open(t);
    const shape = await page.evaluate(() => {
      const strip = document.querySelector('[data-desktop-drag-region]');
      const bar = strip.nextElementSibling;
      return {
        stripTag: strip.tagName, stripAttr: strip.getAttribute('data-desktop-drag-region'),
        stripStyle: strip.getAttribute('style'), stripChildren: strip.children.length,
        barTag: bar.tagName, barStyle: bar.getAttribute('style'), barWidth: bar.getBoundingClientRect().width,
        buttons: [...bar.children].map((b) => ({
          tag: b.tagName, width: b.getBoundingClientRect().width, height: b.getBoundingClientRect().height,
          color: getComputedStyle(b).color, background: getComputedStyle(b).backgroundColor,
          appRegion: b.style.getPropertyValue('-webkit-app-region'), tabIndex: b.tabIndex, text: b.textContent,
          title: b.getAttribute('title'), role: b.getAttribute('role'),
          svg: [b.firstElementChild.getAttribute('width'), b.firstElementChild.getAttribute('height')],
          shapes: [...b.firstElementChild.children].map((s) => s.tagName + ':' +
            ['x1', 'y1', 'x2', 'y2', 'x', 'y', 'width', 'height'].map((a) => s.getAttribute(a)).filter((v) => v !== null).join(',')),
          stroke: getComputedStyle(b.firstElementChild.firstElementChild).stroke,
          fill: getComputedStyle(b.firstElementChild.firstElementChild).fill,
        })),
      };
    });
    assert.equal(shape.stripTag, 'DIV');
    assert.equal(shape.stripAttr, '');
    assert.equal(shape.stripStyle, STRIP_STYLE);
    assert.equal(shape.stripChildren, 0);
    assert.equal(shape.barTag, 'DIV');
    assert.equal(shape.barStyle, BAR_STYLE);
    assert.equal(shape.barWidth, 126);
    assert.deepEqual(shape.buttons.map((b) => b.shapes), [
      ['line:0,5,10,5'],
      ['rect:0.5,0.5,9,9'],
      ['line:0,0,10,10', 'line:10,0,0,10'],
    ]);
    for (const b of shape.buttons) {
      assert.equal(b.tag, 'DIV');
      assert.equal(b.width, 42);
      assert.equal(b.height, 32);
      assert.equal(b.color, 'rgb(63, 63, 63)');
      assert.equal(b.background, 'rgba(0, 0, 0, 0)');
      assert.equal(b.appRegion, 'no-drag');
      assert.equal(b.tabIndex, -1);
      assert.equal(b.text, '');
      assert.equal(b.title, null);
      assert.equal(b.role, null);
      assert.deepEqual(b.svg, ['10', '10']);
      assert.equal(b.stroke, 'rgb(63, 63, 63)');  // currentColor
      assert.equal(b.fill, 'none');
    }
  });

  test('hover colours: red for close, a light wash for the others, and back', async (t) => {
    const { page } = await open(t);
    const colours = async (i) => page.evaluate((n) => {
      const b = document.querySelector('[data-desktop-drag-region]').nextElementSibling.children[n];
      const s = getComputedStyle(b);
      return [s.backgroundColor, s.color];
    }, i);
    const centre = async (i) => {
      const box = await page.evaluate((n) => {
        const r = document.querySelector('[data-desktop-drag-region]').nextElementSibling.children[n].getBoundingClientRect();
        return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
      }, i);
      return box;
    };
    const expected = [
      ['rgba(0, 0, 0, 0.08)', 'rgb(63, 63, 63)'],
      ['rgba(0, 0, 0, 0.08)', 'rgb(63, 63, 63)'],
      ['rgb(232, 17, 35)', 'rgb(255, 255, 255)'],
    ];
    for (let i = 0; i < 3; i++) {
      const { x, y } = await centre(i);
      await page.mouse.move(x, y);
      assert.deepEqual(await colours(i), expected[i], `button ${i} entered`);
      await page.mouse.move(400, 300);
      assert.deepEqual(await colours(i), ['rgba(0, 0, 0, 0)', 'rgb(63, 63, 63)'], `button ${i} left`);
    }
  });

  test('presses in the top 8 pixels land on the strip, under the bar on the bar', async (t) => {
    const { page } = await open(t);
    const hits = await page.evaluate(() => {
      const strip = document.querySelector('[data-desktop-drag-region]');
      const bar = strip.nextElementSibling;
      const at = (x, y) => {
        const e = document.elementFromPoint(x, y);
        return e === strip ? 'strip' : bar.contains(e) ? 'bar' : e.id || e.tagName;
      };
      return { left: at(0, 0), middle: at(400, 7), lastStrip: at(800 - 127, 4), belowStrip: at(10, 8),
               barTop: at(800 - 126, 0), barBelowStrip: at(800 - 10, 20) };
    });
    assert.deepEqual(hits, { left: 'strip', middle: 'strip', lastStrip: 'strip', belowStrip: 'header',
                             barTop: 'bar', barBelowStrip: 'bar' });
    // A real press goes to the strip too.
    await page.evaluate(() => {
      window.__pressed = null;
      document.addEventListener('mousedown', (e) => { window.__pressed = e.target.hasAttribute('data-desktop-drag-region'); });
    });
    await page.mouse.move(300, 4);
    await page.mouse.down();
    await page.mouse.up();
    assert.equal(await page.evaluate(() => window.__pressed), true);
  });

  test('buttons act through the page API object: one call per click', async (t) => {
    const { page, errors } = await open(t, { api: true });
    const bar = page.locator('[data-desktop-drag-region] + div');
    await bar.locator('div').nth(0).click();
    await bar.locator('div').nth(1).dblclick();
    await bar.locator('div').nth(2).click();
    assert.deepEqual(await page.evaluate(() => window.__calls), ['minimize', 'toggleMaximize', 'toggleMaximize', 'close']);
    assert.deepEqual(errors, []);
  });

  test('without the page API object the buttons do nothing and raise no error', async (t) => {
    for (const api of [undefined, {}]) {
      const { page, errors } = await open(t);
      if (api) await page.evaluate((a) => { window.__DESKTOP__ = a; }, api);
      const bar = page.locator('[data-desktop-drag-region] + div');
      for (let i = 0; i < 3; i++) await bar.locator('div').nth(i).click();
      assert.deepEqual(errors, []);
      assert.deepEqual(await counts(page), { strips: 1, bars: 1, flag: true });
    }
  });
});
