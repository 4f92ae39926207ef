// The injected title bar in the real program: its minimize, maximize and close buttons and its drag
// strip act on a page of the granted origin, and do nothing on the start page, which may call no
// window action. A window manager runs, so that maximize and minimize can take effect at all.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { click, drag, html, makeHome, ok, SERVER_URL, sleep, startProgram, startServer, startWindowManager, until,
         windowsNamed } from './program.mjs';

// The bar's buttons sit at the window's top right, 42 px wide and 32 px high each.
const button = (win, which) => ({ x: win.width - { minimize: 105, maximize: 63, close: 21 }[which], y: 16 });

const mainWindow = async () => (await windowsNamed('Velvaro'))[0];

async function grantedPage(t) {
  const home = makeHome(t);
  await startWindowManager(t, home);
  const server = await startServer(t, Number(new URL(SERVER_URL).port), {
    '/login': ok, '/ready': ok, '/size': ok,
    // The page tells its width after each resize: the bar's buttons are where a click lands only once
    // the page has been laid out at the window's new size, which a loaded machine can delay.
    '/app': html('<p>workspace</p><script>window.addEventListener("load", () => fetch("/ready"));' +
                 'window.addEventListener("resize", () => fetch("/size?w=" + innerWidth))</script>'),
  });
  const program = startProgram(t, home);
  await until('/ready', () => server.seen('/ready'));
  await sleep(300);  // the bar is added at DOMContentLoaded, before the load event
  return { program, server, win: await until('the window', mainWindow) };
}

test('on a granted page the strip drags the window and the buttons maximize and minimize it', async (t) => {
  const { server, win } = await grantedPage(t);
  const laidOutAt = (w) => until(`the page laid out ${w.width} px wide`, () => server.seen(`/size?w=${w.width}`), 15000);

  await drag(win.id, 300, 4, 420, 84);
  const moved = await until('the window moved', async () => {
    const w = await mainWindow();
    return w && Math.abs(w.x - (win.x + 120)) <= 8 && Math.abs(w.y - (win.y + 80)) <= 8 && w;
  }, 15000);

  let at = button(moved, 'maximize');
  await click(moved.id, at.x, at.y);
  const maximized = await until('the window maximized', async () => {
    const w = await mainWindow();
    return w && w.width >= 1900 && w.height >= 1000 && w;
  }, 15000);
  await laidOutAt(maximized);

  at = button(maximized, 'maximize');
  await click(maximized.id, at.x, at.y);
  const restored = await until('the window restored', async () => {
    const w = await mainWindow();
    return w && w.width === moved.width && w.height === moved.height && w;
  }, 15000);

  at = button(restored, 'minimize');
  await click(restored.id, at.x, at.y);
  await until('the window minimized', async () => (await windowsNamed('Velvaro')).length === 0, 15000);
});

test('on a granted page the close button ends the program with 0', async (t) => {
  const { program, win } = await grantedPage(t);
  const at = button(win, 'close');
  await click(win.id, at.x, at.y);
  assert.equal(await Promise.race([program.exited, sleep(20000).then(() => 'still running')]), 0);
});

test('on the start page the buttons and the strip do nothing', async (t) => {
  const home = makeHome(t);
  await startWindowManager(t, home);
  // The server never answers /login, so the window stays on the start page.
  const server = await startServer(t, 0, { '/login': () => {} });
  home.writeConfig({ serverUrl: server.origin });
  const program = startProgram(t, home);
  await until('/login', () => server.seen('/login'));
  await sleep(300);
  const win = await until('the window', mainWindow);

  await drag(win.id, 300, 4, 420, 84);
  for (const which of ['maximize', 'minimize', 'close']) {
    const at = button(win, which);
    await click(win.id, at.x, at.y);
  }
  await sleep(2000);
  assert.equal(program.child.exitCode, null, 'the program runs on');
  assert.deepEqual(await mainWindow(), win);
});
