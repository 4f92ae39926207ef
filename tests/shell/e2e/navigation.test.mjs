// Deep links handed over by a later start, downloads into the Downloads folder, and links that
// leave the program, in the real program.
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { click, focusedWindow, html, makeHome, ok, SERVER_URL, startProgram, startServer, unfocus, until,
         windowsNamed } from './program.mjs';

const PORT = Number(new URL(SERVER_URL).port);

test('a later start with a deep link sends the running window to its route', async (t) => {
  const home = makeHome(t);
  const server = await startServer(t, PORT, { '/login': ok, '/app': html('workspace'), '/inbox': html('inbox') });
  const first = startProgram(t, home);
  await until('/app', () => server.seen('/app'));
  const [main] = await windowsNamed('Velvaro');
  await unfocus();
  assert.equal(await focusedWindow(), 'none');

  const second = startProgram(t, home, ['velvaro://open/inbox']);
  assert.equal(await second.exited, 0);
  await until('/inbox', () => server.seen('/inbox'));
  assert.equal(first.child.exitCode, null, 'the first instance runs on');
  assert.equal((await windowsNamed('Velvaro')).length, 1);
  assert.equal(await until('the focus', async () => (await focusedWindow()) === main.id && main.id), main.id);
});

test('a download lands in the Downloads folder under the next free name', async (t) => {
  const home = makeHome(t);
  writeFileSync(join(home.dirs.downloads, 'report.pdf'), 'older');
  const server = await startServer(t, PORT, {
    '/login': ok,
    '/app': html('<a id="get" href="/files/report.pdf">get</a><script>document.getElementById("get").click()</script>'),
    '/files/report.pdf': (req, res) => {
      res.writeHead(200, { 'content-type': 'application/pdf', 'content-disposition': 'attachment; filename="other.pdf"' });
      res.end('%PDF-new');
    },
  });
  startProgram(t, home);
  await until('/files/report.pdf', () => server.seen('/files/report.pdf'));
  const saved = join(home.dirs.downloads, 'report (1).pdf');
  await until('the saved file', () => existsSync(saved) && readFileSync(saved, 'utf8') === '%PDF-new');
  assert.equal(readFileSync(join(home.dirs.downloads, 'report.pdf'), 'utf8'), 'older');
  assert.equal(existsSync(join(home.dirs.downloads, 'other.pdf')), false);
});

test('downloads of one name that start together each land in a file of their own', async (t) => {
  const home = makeHome(t);
  const COUNT = 12;
  // Answers are held back briefly, so that the downloads start as close together as the web view's
  // connections allow.
  let pending = [];
  let flush = null;
  const server = await startServer(t, PORT, {
    '/login': ok,
    '/app': html(Array.from({ length: COUNT }, (_, i) => `<iframe src="/files/report.pdf?n=${i}"></iframe>`).join('')),
    '/files/report.pdf': (req, res, url) => {
      pending.push(() => {
        res.writeHead(200, { 'content-type': 'application/pdf', 'content-disposition': 'attachment' });
        res.end(`%PDF-${url.searchParams.get('n')}`);
      });
      clearTimeout(flush);
      flush = setTimeout(() => { const answers = pending; pending = []; answers.forEach((answer) => answer()); }, 300);
    },
  });
  startProgram(t, home);
  const saved = () => readdirSync(home.dirs.downloads).filter((name) => !name.startsWith('.'));
  const contents = () => saved().map((name) => readFileSync(join(home.dirs.downloads, name), 'utf8'));
  await until(`${COUNT} saved files`, () => contents().filter((c) => c.startsWith('%PDF-')).length === COUNT);
  await new Promise((resolve) => setTimeout(resolve, 500));
  const names = ['report.pdf', ...Array.from({ length: COUNT - 1 }, (_, i) => `report (${i + 1}).pdf`)];
  assert.deepEqual(saved().sort(), names.sort());
  assert.deepEqual(contents().sort(), Array.from({ length: COUNT }, (_, i) => `%PDF-${i}`).sort());
  assert.equal(server.requests.filter((r) => r.startsWith('/files/')).length, COUNT);
});

test('a link with target _blank goes to the system handler and opens no window', async (t) => {
  const home = makeHome(t);
  const server = await startServer(t, PORT, {
    '/login': ok,
    '/app': html(`<a id="out" href="${SERVER_URL}/elsewhere?x=1" target="_blank"
      style="position:fixed;left:100px;top:100px;width:200px;height:100px;display:block;background:#ccc">out</a>
      <script>fetch("/ready")</script>`),
    '/elsewhere': html('elsewhere'),
    '/ready': ok,
  });
  startProgram(t, home);
  await until('/ready', () => server.seen('/ready'));
  const [main] = await windowsNamed('Velvaro');
  await click(main.id, 200, 150);
  assert.deepEqual(await until('the handler', () => home.opened().length > 0 && home.opened()), [
    `${SERVER_URL}/elsewhere?x=1`,
  ]);
  assert.equal(server.seen('/elsewhere'), false, 'the web view did not load it');
  assert.equal((await windowsNamed('Velvaro')).length, 1);
});
