// The start page in a real browser: probing the server, moving on to /app, the offline view and its
// retries. Timers run under Playwright's clock, so the 6000 ms steps take no real time.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';

import { launchBrowser, refusedOrigin, servePages, startServer } from './harness.mjs';

const PAGE = readFileSync(process.env.VELVARO_START_PAGE, 'utf8');
const DEFAULT_SERVER_URL = process.env.VELVARO_DEFAULT_SERVER_URL;
const APP_HTML = '<!doctype html><title>workspace</title>';

let browser;
let local;  // plays the framework's local origin that serves the start page
before(async () => {
  browser = await launchBrowser();
  local = await servePages({ '/index.html': PAGE, '/before.html': '<!doctype html><title>before</title>' });
});
after(async () => {
  await local.close();
  await browser.close();
});

// A server answering /login with `status` (or not at all when `status` is null) and /app with a page.
async function workspaceServer(t, status) {
  const server = await startServer((req, res) => {
    if (req.url === '/app') {
      res.writeHead(200, { 'content-type': 'text/html' });
      res.end(APP_HTML);
    } else if (status === 'reset') {
      req.socket.destroy();
    } else if (status !== null) {
      res.writeHead(status);
      res.end();
    }
  });
  t.after(() => server.close());
  return server;
}

// Opens the start page with `window.__VX_SERVER__` set to `server` (left out when undefined).
async function openStartPage(t, server, { colorScheme = 'light', clock = true, setup } = {}) {
  const context = await browser.newContext({ colorScheme });
  context.setDefaultTimeout(5000);
  t.after(() => context.close());
  const page = await context.newPage();
  if (server !== undefined) {
    await page.addInitScript((value) => { window.__VX_SERVER__ = value; }, server);
  }
  if (clock) {
    // Paused: page time moves only when a test runs the clock forward.
    await page.clock.install({ time: 0 });
    await page.clock.pauseAt(1000);
  }
  if (setup) await setup(page);
  await page.goto(`${local.origin}/index.html`, { waitUntil: 'commit' });
  return { context, page };
}

async function visible(page) {
  return page.evaluate(() => Object.fromEntries(['connecting', 'spinner', 'offline', 'retry'].map(
    (id) => [id, getComputedStyle(document.getElementById(id)).display !== 'none'
                 && getComputedStyle(document.getElementById(id).parentElement).display !== 'none'])));
}

const CONNECTING = { connecting: true, spinner: true, offline: false, retry: false };
const OFFLINE = { connecting: false, spinner: false, offline: true, retry: true };

async function waitForView(page, expected) {
  await page.waitForFunction((want) => {
    const shown = (id) => !document.getElementById(id).closest('.hidden');
    return Object.entries(want).every(([id, v]) => shown(id) === v);
  }, expected);
  assert.deepEqual(await visible(page), expected);
}

describe('start page', () => {
  test('probes SERVER/login once with no-cors, no-store and an abort signal', async (t) => {
    const server = await workspaceServer(t, null);
    const { page } = await openStartPage(t, server.origin, {
      setup: (p) => p.addInitScript(() => {
        const original = window.fetch;
        window.__probes = [];
        window.fetch = (input, init) => {
          window.__probes.push({ input: String(input), keys: Object.keys(init).sort(), mode: init.mode,
                                 cache: init.cache, signal: init.signal instanceof AbortSignal });
          return original(input, init);
        };
      }),
    });
    await server.waitForRequests(1);
    const [request] = server.requests;
    assert.equal(request.method, 'GET');
    assert.equal(request.url, '/login');
    assert.equal(request.body, '');
    assert.equal(request.headers['sec-fetch-mode'], 'no-cors');
    assert.equal(request.headers['cache-control'], 'no-cache');  // what the browser sends for no-store
    assert.deepEqual(await page.evaluate(() => window.__probes), [{
      input: `${server.origin}/login`, keys: ['cache', 'mode', 'signal'], mode: 'no-cors', cache: 'no-store',
      signal: true,
    }]);
    await waitForView(page, CONNECTING);
    assert.equal(await page.title(), 'Velvaro');
  });

  for (const status of [200, 204, 404, 500]) {
    test(`moves on to /app when /login answers ${status}, leaving no history entry`, async (t) => {
      const server = await workspaceServer(t, status);
      const context = await browser.newContext();
      context.setDefaultTimeout(5000);
      t.after(() => context.close());
      const page = await context.newPage();
      await page.addInitScript((value) => { window.__VX_SERVER__ = value; }, server.origin);
      await page.goto(`${local.origin}/before.html`);
      const entries = await page.evaluate(() => history.length);
      await page.goto(`${local.origin}/index.html`, { waitUntil: 'commit' });
      await page.waitForURL(`${server.origin}/app`);
      assert.equal(await page.evaluate(() => history.length), entries + 1);
      await page.goBack();
      assert.equal(page.url(), `${local.origin}/before.html`);
    });
  }

  test('shows the offline view after a refused connection and probes again 6000 ms later', async (t) => {
    const origin = await refusedOrigin();
    const { page } = await openStartPage(t, origin, {
      setup: (p) => p.addInitScript(() => {
        const original = window.fetch;
        window.__attempts = 0;
        window.fetch = (...args) => { window.__attempts += 1; return original(...args); };
      }),
    });
    await waitForView(page, OFFLINE);
    assert.equal(await page.locator('#offline h1').textContent(), 'Keine Verbindung');
    assert.equal(await page.locator('#offline p').innerText(),
                 'Der Velvaro-Server ist gerade nicht erreichbar.\nPrüfe deine Internetverbindung — wir versuchen es automatisch weiter.');
    assert.equal(await page.locator('#retry').textContent(), 'Erneut versuchen');
    await page.clock.runFor(5999);
    assert.equal(await page.evaluate(() => window.__attempts), 1);
    await page.clock.runFor(1);
    assert.equal(await page.evaluate(() => window.__attempts), 2);
    await waitForView(page, OFFLINE);  // refused again
  });

  test('gives a silent server 6000 ms, then shows offline and probes again 6000 ms after that', async (t) => {
    const server = await workspaceServer(t, null);
    const { page } = await openStartPage(t, server.origin);
    await server.waitForRequests(1);
    await page.clock.runFor(5999);
    await waitForView(page, CONNECTING);
    await page.clock.runFor(1);
    await waitForView(page, OFFLINE);
    await page.clock.runFor(5999);
    assert.equal(server.requests.length, 1);
    await page.clock.runFor(1);
    await server.waitForRequests(2);
    await waitForView(page, CONNECTING);
  });

  test('the retry button starts exactly one probe and cancels the pending retry', async (t) => {
    const server = await workspaceServer(t, 'reset');
    const { page } = await openStartPage(t, server.origin);
    await waitForView(page, OFFLINE);  // first probe failed at time 0; a retry is due at 6000
    await page.clock.runFor(3000);
    await page.locator('#retry').click();
    await server.waitForRequests(2);
    await waitForView(page, OFFLINE);  // failed again at 3000: the next retry is due at 9000
    await page.clock.runFor(3500);  // past 6000: the cancelled retry must not fire
    await new Promise((resolve) => setTimeout(resolve, 200));
    assert.equal(server.requests.length, 2);
    await page.clock.runFor(2500);  // 9000
    await server.waitForRequests(3);
    await new Promise((resolve) => setTimeout(resolve, 200));
    assert.equal(server.requests.length, 3);
  });

  test('removes every trailing "/" from the server URL', async (t) => {
    const server = await workspaceServer(t, 200);
    const { page } = await openStartPage(t, `${server.origin}///`, { clock: false });
    await page.waitForURL(`${server.origin}/app`);
    assert.deepEqual(server.requests.map((r) => r.url), ['/login', '/app']);
  });

  for (const [name, value] of [['absent', undefined], ['empty', '']]) {
    test(`falls back to the built-in server URL when the global is ${name}`, async (t) => {
      const seen = [];
      const { page } = await openStartPage(t, value, {
        clock: false,
        setup: (p) => p.route(`${DEFAULT_SERVER_URL}/**`, (route) => {
          if (route.request().url().endsWith('/favicon.ico')) return route.fulfill({ status: 404 });
          seen.push(route.request().url());
          return route.fulfill({ status: 200, contentType: 'text/html', body: APP_HTML });
        }),
      });
      await page.waitForURL(`${DEFAULT_SERVER_URL}/app`);
      assert.deepEqual(seen, [`${DEFAULT_SERVER_URL}/login`, `${DEFAULT_SERVER_URL}/app`]);
    });
  }

  test('takes the dark colours when the system asks for a dark scheme', async (t) => {
    const colours = {
      light: ['#F6F8FB', '#0F172A', '#5B6B84', '#FFFFFF', '#DDE6F0', '#0A4FD7'],
      dark: ['#07111F', '#E6EDF7', '#8CA0BC', '#0B1628', '#1C2C44', '#1175E6'],
    };
    const server = await workspaceServer(t, null);
    for (const [scheme, expected] of Object.entries(colours)) {
      const { page } = await openStartPage(t, server.origin, { colorScheme: scheme });
      await page.waitForSelector('#retry', { state: 'attached' });
      const actual = await page.evaluate(() => ['--bg', '--fg', '--muted', '--card', '--border', '--primary'].map(
        (name) => getComputedStyle(document.documentElement).getPropertyValue(name).trim().toUpperCase()));
      assert.deepEqual(actual, expected, scheme);
      const background = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
      const [r, g, b] = [1, 3, 5].map((i) => parseInt(expected[0].slice(i, i + 2), 16));
      assert.equal(background, `rgb(${r}, ${g}, ${b})`);
    }
  });

  test('text on the page cannot be selected', async (t) => {
    const server = await workspaceServer(t, null);
    const { page } = await openStartPage(t, server.origin);
    await page.waitForSelector('#connecting h1');
    assert.equal(await page.locator('#connecting h1').textContent(), 'Verbinde mit Velvaro …');
    assert.equal(await page.locator('#connecting p').textContent(), 'Einen Moment, das Ondaro wird geladen.');
    await page.locator('#connecting h1').click({ clickCount: 3 });
    await page.mouse.move(5, 5);
    await page.mouse.down();
    await page.mouse.move(800, 600, { steps: 5 });
    await page.mouse.up();
    assert.equal(await page.evaluate(() => window.getSelection().toString()), '');
  });
});
