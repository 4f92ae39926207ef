// The web view as a real workspace meets it, in the real program: frames of other origins, pages of
// loopback servers, a crashed web content process, and page listeners across documents.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { click, html, makeHome, ok, SERVER_URL, sleep, startProgram, startServer, until,
         windowsNamed } from './program.mjs';

const PORT = Number(new URL(SERVER_URL).port);
const count = (server, path) => server.requests.filter((r) => r === path || r.startsWith(path + '?')).length;

test('frames of other origins load in place, never reach the system handler and stay refused', async (t) => {
  const home = makeHome(t);
  const other = await startServer(t, 0, {
    // Reports what it can reach, posts to the bridge without the secret, then moves itself on.
    '/frame': html(`<script>(async function () {
      const r = {};
      try { r.parent = typeof window.parent.__DESKTOP__; } catch (e) { r.parent = 'blocked'; }
      r.own = typeof window.__DESKTOP__;
      try {
        r.direct = await window.webkit.messageHandlers.__desktop_bridge.postMessage(
          { t: 'guess', u: '${SERVER_URL}/app', c: 'desktop_set_badge', a: { count: 2 } });
      } catch (e) { r.direct = 'error: ' + e; }
      window.parent.postMessage(JSON.stringify(r), '*');
      setTimeout(() => { location.href = '/frame-moved'; }, 200);
    })();</script>`),
    '/frame-moved': html('moved'),
    '/sandboxed': html('<script>location.href = "/sandboxed-moved";</script>'),
    '/sandboxed-moved': html('moved'),
    '/many': html('one of many'),
  });
  const server = await startServer(t, PORT, {
    '/login': ok,
    '/app': (req, res) => html(`
      <script>window.addEventListener('message', (e) => fetch('/frame-said?' + encodeURIComponent(e.data)));</script>
      <iframe src="${other.origin}/frame"></iframe>
      <iframe src="mailto:team@velvaro.example"></iframe>
      <iframe sandbox="allow-scripts" src="${other.origin}/sandboxed"></iframe>
      <script>for (let i = 0; i < 30; i++) {
        const f = document.createElement('iframe'); f.src = '${other.origin}/many?' + i; document.body.appendChild(f);
      }</script>`)(req, res),
    '/frame-said': ok,
  });
  const program = startProgram(t, home);

  const said = await until('the frame report', () => server.requests.find((r) => r.startsWith('/frame-said?')));
  const report = JSON.parse(decodeURIComponent(said.slice('/frame-said?'.length)));
  assert.equal(report.parent, 'blocked', 'the frame cannot reach the page API object of the top document');
  assert.equal(report.own, 'undefined', 'the frame has no page API object');
  assert.deepEqual(report.direct, { ok: false, value: 'command desktop_set_badge not allowed by the access table' });
  await until('the frames loaded and moved on', () =>
    other.seen('/frame-moved') && other.seen('/sandboxed-moved') && count(other, '/many') === 30);
  await sleep(1000);
  assert.deepEqual(home.opened(), [], 'no frame reached the system handler');
  assert.equal(count(server, '/app'), 1, `the window stayed on the workspace: ${server.requests.join(' ')}
${program.output()}`);
});

test('a link and location changes to a loopback server and to mailto: go to the system handler', async (t) => {
  const home = makeHome(t);
  const local = await startServer(t, 0, { '/linked': html('linked'), '/assigned': html('assigned') });
  const port = new URL(local.origin).port;
  const server = await startServer(t, PORT, {
    '/login': ok,
    '/app': html(`<a id="l" href="http://localhost:${port}/linked">local</a><script>
      setTimeout(() => document.getElementById('l').click(), 300);
      setTimeout(() => { location.href = 'http://localhost:${port}/assigned'; }, 1300);
      setTimeout(() => { location.href = 'mailto:team@velvaro.example'; }, 2300);
      setTimeout(() => fetch('/still-here'), 3500);
    </script>`),
    '/still-here': ok,
  });
  const program = startProgram(t, home);
  await until('/still-here', () => server.seen('/still-here'));
  // Each URL starts a handler process of its own: they may finish in either order.
  const opened = await until('the handler', () => home.opened().length >= 3 && home.opened());
  assert.deepEqual([...opened].sort(), [
    `http://localhost:${port}/assigned`,
    `http://localhost:${port}/linked`,
    'mailto:team@velvaro.example',
  ], program.output());
  assert.equal(count(server, '/app'), 1, `the window stayed on the workspace: ${server.requests.join(' ')}`);
  assert.equal((await windowsNamed('Velvaro')).length, 1);
});

test('after a frame crashed the web content process twice the start page comes back and the title bar works',
  async (t) => {
    const home = makeHome(t);
    const other = await startServer(t, 0, {
      // No secret needed: the bridge's serializer in the web process gives up on such a value.
      '/crash': html(`<script>let v = 1; for (let i = 0; i < 30000; i++) v = [v];
        window.webkit.messageHandlers.__desktop_bridge.postMessage(v);</script>`),
    });
    let apps = 0;
    const server = await startServer(t, PORT, {
      '/login': ok,
      '/app': (req, res) => (++apps <= 2
        ? html(`<iframe src="${other.origin}/crash"></iframe>`)
        : html('<p>workspace</p><script>fetch("/ready")</script>'))(req, res),
      '/ready': ok,
    });
    const program = startProgram(t, home);
    await until('the crash', () => other.seen('/crash'));
    await until('the workspace again', () => server.seen('/ready'), 60000);
    assert.ok(count(server, '/login') >= 3, 'the start page probed the server after each crash');
    await sleep(500);
    const [main] = await windowsNamed('Velvaro');
    await click(main.id, main.width - 21, 16);
    assert.equal(await Promise.race([program.exited, sleep(20000).then(() => 'still running')]), 0);
    const lines = program.output().split('\n').filter((l) => l.startsWith('[webview]'));
    assert.equal(lines.length, 2, program.output());
    for (const line of lines) assert.match(line, /crashed/);
  });

test('listeners belong to the document that registered them', async (t) => {
  const home = makeHome(t);
  const server = await startServer(t, PORT, {
    '/login': ok,
    '/app': html(`<script>
      const d = window.__DESKTOP__;
      d.event.listen('desktop-probe', (e) => fetch('/heard?' + encodeURIComponent(JSON.stringify(e.payload))))
        .then(() => d.event.emit('desktop-probe', 'first'))
        .then(() => new Promise((resolve) => setTimeout(resolve, 700)))
        .then(() => { location.href = '/next'; });
    </script>`),
    // The next document tries to take over delivery, then has the same event sent.
    '/next': html(`<script>
      const d = window.__DESKTOP__;
      const steal = function (m) { fetch('/stolen?' + encodeURIComponent(JSON.stringify(m))); };
      try { delete d.__deliver; } catch (e) {}
      try { d.__deliver = steal; } catch (e) {}
      try { Object.defineProperty(d, '__deliver', { value: steal }); } catch (e) {}
      fetch('/replaced?' + (d.__deliver === steal) + '&' + typeof d.__deliver);
      d.event.emit('desktop-probe', 'second').then(() => setTimeout(() => fetch('/done'), 1000));
    </script>`),
    '/heard': ok, '/replaced': ok, '/done': ok, '/stolen': ok,
  });
  startProgram(t, home);
  await until('/done', () => server.seen('/done'));
  assert.deepEqual(server.requests.filter((r) => r.startsWith('/heard')), [`/heard?${encodeURIComponent('"first"')}`]);
  assert.ok(server.requests.includes('/replaced?false&function'), server.requests.join(' '));
  assert.equal(server.seen('/stolen'), false, 'the next document received nothing of the earlier one');
});

test('a page that asks for compositing layers and a view transition draws and keeps the program alive', async (t) => {
  // The program's own compositing choice, without the switch the other tests set: WebKit's switches
  // that skip its GL set-up leave the window without a backing store, and such a page then crashes it.
  const home = makeHome(t);
  delete home.env.WEBKIT_DISABLE_COMPOSITING_MODE;
  const server = await startServer(t, PORT, {
    '/login': ok, '/done': ok,
    '/app': html(`<div style="will-change: transform; transform: perspective(400px) rotateY(20deg)">layer</div>
      <canvas id="c"></canvas>
      <script>window.addEventListener('load', async () => {
        const gl = document.getElementById('c').getContext('webgl');
        if (gl) { gl.clearColor(1, 0, 0, 1); gl.clear(gl.COLOR_BUFFER_BIT); }
        let transition = 'none';
        if (document.startViewTransition) {
          await document.startViewTransition(() => { document.body.style.background = '#eef'; }).finished;
          transition = 'finished';
        }
        fetch('/done?transition=' + transition);
      });</script>`),
  });
  const program = startProgram(t, home);
  await until('the page done', () => server.seen('/done'));
  await sleep(1000);
  assert.equal(program.child.exitCode, null, `the program still runs: ${program.output()}`);
  assert.ok(server.requests.includes('/done?transition=finished'), server.requests.join(' '));
});
