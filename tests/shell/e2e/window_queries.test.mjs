// The page's window queries in the real program under Xvfb: focus as X11 has it, the window's
// place and size as X11 has them, Xvfb's one screen as the monitor, and the GTK theme.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { focusedWindow, makeHome, ok, SERVER_URL, startProgram, startServer, unfocus, until,
         windowsNamed } from './program.mjs';

const PORT = Number(new URL(SERVER_URL).port);

// /app asks for the focus once, then reports the queries' answers to /report every 200 ms.
const APP = (req, res) => {
  res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
  res.end(`<!doctype html><html><head><title>t</title></head><body><script>
    const ask = (op, args) => window.__DESKTOP__.invoke('plugin:window|' + op, args || {})
      .then((v) => v, (e) => ({ rejected: String(e) }));
    const ops = ['is_focused', 'available_monitors', 'primary_monitor', 'current_monitor', 'cursor_position',
                 'inner_position', 'inner_size', 'outer_size', 'scale_factor', 'theme', 'get_all_windows'];
    async function report() {
      const answers = {};
      for (const op of ops) answers[op] = await ask(op);
      answers.activity_name = await ask('activity_name');
      await fetch('/report?' + encodeURIComponent(JSON.stringify(answers)));
      setTimeout(report, 200);
    }
    window.__DESKTOP__.invoke('desktop_focus_window', {}).finally(report);
  </script></body></html>`);
};

async function workspace(t) {
  const server = await startServer(t, PORT, { '/login': ok, '/app': APP, '/report': ok });
  const latest = () => {
    const last = server.requests.filter((r) => r.startsWith('/report?')).pop();
    return last && JSON.parse(decodeURIComponent(last.slice('/report?'.length)));
  };
  return { server, latest };
}

test('window queries answer what X11 and Xvfb report', async (t) => {
  const home = makeHome(t);
  const { latest } = await workspace(t);
  startProgram(t, home);
  const focused = await until('a focused report', () => latest()?.is_focused === true && latest());
  const [main] = await windowsNamed('Velvaro');
  assert.equal(await focusedWindow(), main.id);

  const screen = { name: focused.available_monitors[0]?.name ?? null, position: { x: 0, y: 0 },
                   size: { width: 1920, height: 1080 }, scaleFactor: 1 };
  assert.equal(focused.available_monitors.length, 1);
  assert.deepEqual({ ...focused.available_monitors[0], workArea: undefined }, { ...screen, workArea: undefined });
  assert.deepEqual(focused.primary_monitor, focused.available_monitors[0]);
  assert.deepEqual(focused.current_monitor, focused.available_monitors[0]);
  assert.deepEqual(focused.inner_position, { x: main.x, y: main.y });
  assert.deepEqual(focused.inner_size, { width: main.width, height: main.height });
  assert.deepEqual(focused.outer_size, focused.inner_size, 'no frame: Xvfb runs no window manager');
  assert.equal(focused.scale_factor, 1);
  assert.equal(focused.theme, 'light');
  assert.deepEqual(focused.get_all_windows, ['main']);
  assert.ok(Number.isInteger(focused.cursor_position.x) && Number.isInteger(focused.cursor_position.y));
  assert.match(focused.activity_name.rejected, /plugin:window\|activity_name is only available on Android/);

  await unfocus();
  await until('an unfocused report', () => latest()?.is_focused === false);
});

test('a dark GTK theme is reported as dark', async (t) => {
  const home = makeHome(t);
  home.env.GTK_THEME = 'Adwaita:dark';
  const { latest } = await workspace(t);
  startProgram(t, home);
  assert.equal(await until('a report', () => latest()?.theme), 'dark');
});
