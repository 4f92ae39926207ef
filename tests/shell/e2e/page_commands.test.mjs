// The page commands in the real program: a page of the granted origin sets the badge; a page of
// another origin may not.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { html, makeHome, ok, SERVER_URL, startProgram, startServer, trayTooltip, until, windowIcon,
         windowsNamed } from './program.mjs';

// /app waits for /go, then calls desktop_set_badge with 3 and reports the outcome to /result.
const APP = html(`<script>
  fetch('/go').then(() => window.__DESKTOP__.invoke('desktop_set_badge', { count: 3 }))
    .then(() => fetch('/result?ok'), (e) => fetch('/result?refused=' + encodeURIComponent(String(e))));
</script>`);

async function workspace(t, port) {
  let release;
  const go = new Promise((resolve) => { release = resolve; });
  const server = await startServer(t, port, {
    '/login': ok, '/app': APP, '/result': ok,
    '/go': (req, res) => go.then(() => ok(req, res)),
  });
  return { server, release };
}

test('a page of the granted origin sets the badge and the tray tooltip', async (t) => {
  const home = makeHome(t);
  const { server, release } = await workspace(t, Number(new URL(SERVER_URL).port));
  const program = startProgram(t, home);
  await until('/go', () => server.seen('/go'));
  const [main] = await windowsNamed('Velvaro');
  assert.ok(main, 'the main window exists');
  const before = await windowIcon(main.id);
  assert.equal(await trayTooltip(program.child.pid), 'Velvaro');

  release();
  await until('/result', () => server.requests.find((r) => r.startsWith('/result')));
  assert.deepEqual(server.requests.filter((r) => r.startsWith('/result')), ['/result?ok']);
  assert.equal(await until('tooltip', async () => {
    const tip = await trayTooltip(program.child.pid);
    return tip !== 'Velvaro' && tip;
  }), 'Velvaro \u2014 3 ungelesen');
  assert.notEqual(await windowIcon(main.id), before);
});

test('a page of another origin is refused and changes nothing', async (t) => {
  const home = makeHome(t);
  const { server, release } = await workspace(t, 0);
  home.writeConfig({ serverUrl: server.origin });
  const program = startProgram(t, home);
  await until('/go', () => server.seen('/go'));
  const [main] = await windowsNamed('Velvaro');
  const before = await windowIcon(main.id);
  release();
  await until('/result', () => server.requests.find((r) => r.startsWith('/result')));
  const result = server.requests.find((r) => r.startsWith('/result'));
  assert.match(result, /^\/result\?refused=/);
  assert.match(decodeURIComponent(result), /desktop_set_badge/);
  assert.equal(await trayTooltip(program.child.pid), 'Velvaro');
  assert.equal(await windowIcon(main.id), before);
});
