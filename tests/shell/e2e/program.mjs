// The real program for end-to-end tests: a temporary home with its XDG folders, a stand-in for the
// system's URL handler, loopback workspace servers, and the program's own window and tray read back
// through X11 and D-Bus. Each test gets its own home and processes.
import { execFile, spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync, writeFileSync, existsSync, readFileSync, chmodSync } from 'node:fs';
import http from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';

const run = promisify(execFile);
export const EXE = process.env.VELVARO_E2E_EXE;
export const SERVER_URL = process.env.VELVARO_E2E_SERVER_URL || 'http://127.0.0.1:47615';

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export async function until(what, check, timeoutMs = 45000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

// A fresh home: XDG folders, a Downloads folder, and http, https and mailto links going to a script
// that appends each URL it is given to `opened.txt`.
export function makeHome(t) {
  const root = mkdtempSync(join(tmpdir(), 'velvaro-e2e-'));
  t.after(() => rmSync(root, { recursive: true, force: true }));
  const dirs = { config: join(root, 'config'), data: join(root, 'data'), cache: join(root, 'cache'),
                 runtime: join(root, 'runtime'), downloads: join(root, 'Downloads') };
  for (const d of Object.values(dirs)) mkdirSync(d, { recursive: true, mode: 0o700 });
  writeFileSync(join(dirs.config, 'user-dirs.dirs'), 'XDG_DOWNLOAD_DIR="$HOME/Downloads"\n');

  const opened = join(root, 'opened.txt');
  const handler = join(root, 'open-url.sh');
  writeFileSync(handler, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`);
  chmodSync(handler, 0o755);
  mkdirSync(join(dirs.data, 'applications'), { recursive: true });
  writeFileSync(join(dirs.data, 'applications', 'velvaro-test-handler.desktop'),
    `[Desktop Entry]\nType=Application\nName=Test handler\nExec=${handler} %u\n` +
    'MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;\n');
  writeFileSync(join(dirs.config, 'mimeapps.list'), '[Default Applications]\n' +
    ['http', 'https', 'mailto'].map((s) => `x-scheme-handler/${s}=velvaro-test-handler.desktop\n`).join(''));

  const env = {
    ...process.env, HOME: root, XDG_CONFIG_HOME: dirs.config, XDG_DATA_HOME: dirs.data,
    XDG_CACHE_HOME: dirs.cache, XDG_RUNTIME_DIR: dirs.runtime,
    XDG_DATA_DIRS: `${dirs.data}:/usr/local/share:/usr/share`,
    WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS: '1', WEBKIT_DISABLE_COMPOSITING_MODE: '1', NO_AT_BRIDGE: '1',
  };
  return {
    root, dirs, env,
    opened: () => (existsSync(opened) ? readFileSync(opened, 'utf8').split('\n').filter(Boolean) : []),
    writeConfig(value) {
      mkdirSync(join(dirs.config, 'app.velvaro.desktop'), { recursive: true });
      writeFileSync(join(dirs.config, 'app.velvaro.desktop', 'config.json'), JSON.stringify(value));
    },
  };
}

// Starts the program; `exited` resolves with its exit code. Killed at the end of the test.
export function startProgram(t, home, args = []) {
  const child = spawn(EXE, args, { env: home.env, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (d) => { output += d; });
  child.stderr.on('data', (d) => { output += d; });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve(code ?? signal)));
  t.after(async () => {
    if (child.exitCode === null && child.signalCode === null) {
      child.kill('SIGKILL');
      await exited;
    }
  });
  return { child, exited, output: () => output };
}

// A loopback HTTP server answering by path with `routes[path](req, res, url)`, recording requests.
export async function startServer(t, port, routes) {
  const requests = [];
  const sockets = new Set();
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://x');
    requests.push(url.pathname + url.search);
    const route = routes[url.pathname];
    if (route) return route(req, res, url);
    res.writeHead(404);
    res.end();
  });
  server.on('connection', (s) => { sockets.add(s); s.on('close', () => sockets.delete(s)); });
  // The granted origin's fixed port can stay blocked for a while by connections of the test before
  // (TIME-WAIT), so a busy fixed port is tried again for up to a minute.
  for (let attempt = 0; ; attempt++) {
    try {
      await new Promise((resolve, reject) => {
        const onError = (e) => reject(e);
        server.once('error', onError);
        server.listen(port, '127.0.0.1', () => { server.off('error', onError); resolve(); });
      });
      break;
    } catch (e) {
      if (e.code !== 'EADDRINUSE' || port === 0 || attempt >= 240) throw e;
      await new Promise((resolve) => setTimeout(resolve, 250));
    }
  }
  t.after(async () => {
    for (const s of sockets) s.destroy();
    await new Promise((resolve) => server.close(resolve));
  });
  return { origin: `http://127.0.0.1:${server.address().port}`, requests,
           seen: (path) => requests.some((r) => r === path || r.startsWith(path + '?')) };
}

export const html = (body) => (req, res) => {
  res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
  res.end(`<!doctype html><html><head><title>t</title></head><body>${body}</body></html>`);
};
export const ok = (req, res) => { res.writeHead(200); res.end('ok'); };

// The tray icon's tooltip title, read from the StatusNotifierItem on the session bus.
export async function trayTooltip(pid) {
  const { stdout } = await run('gdbus', ['call', '--session', '--dest', 'org.freedesktop.DBus', '--object-path',
    '/org/freedesktop/DBus', '--method', 'org.freedesktop.DBus.ListNames']);
  const name = (stdout.match(/'org\.kde\.StatusNotifierItem-[^']*'/g) || [])
    .map((n) => n.slice(1, -1)).find((n) => n.startsWith(`org.kde.StatusNotifierItem-${pid}-`));
  if (!name) return null;
  const reply = await run('gdbus', ['call', '--session', '--dest', name, '--object-path', '/StatusNotifierItem',
    '--method', 'org.freedesktop.DBus.Properties.Get', 'org.kde.StatusNotifierItem', 'ToolTip']);
  // (<('', @a(iiay) [], 'Title', 'Description')>,)
  const m = reply.stdout.match(/\[\], '((?:[^'\\]|\\.)*)'/) || reply.stdout.match(/, '((?:[^'\\]|\\.)*)', '/);
  return m ? m[1] : reply.stdout;
}

// The viewable X11 windows named `name`: [{id, x, y, width, height}].
const PROBE = process.env.VELVARO_X11_PROBE;
export async function windowsNamed(name) {
  const { stdout } = await run(PROBE, ['windows', name]);
  return stdout.split('\n').filter(Boolean).map((line) => {
    const [id, x, y, width, height] = line.split(' ');
    return { id, x: Number(x), y: Number(y), width: Number(width), height: Number(height) };
  });
}

// A digest of the window's icon (_NET_WM_ICON), "none" when it has none.
export async function windowIcon(id) {
  return (await run(PROBE, ['icon', id])).stdout.trim();
}

// A click of the primary button at (x, y) inside the window.
export async function click(id, x, y) {
  await run(PROBE, ['click', id, String(x), String(y)]);
}

// Input focus: taken away from every window, and the top-level window holding it ("none").
export async function unfocus() {
  await run(PROBE, ['unfocus']);
}
export async function focusedWindow() {
  return (await run(PROBE, ['focus'])).stdout.trim();
}

// The primary button pressed at (x1, y1) inside the window, moved to (x2, y2), released.
export async function drag(id, x1, y1, x2, y2) {
  await run(PROBE, ['drag', id, ...[x1, y1, x2, y2].map(String)]);
}

// Xvfb has no window manager, and without one a window is neither maximized nor minimized. Starts
// openbox on the test's display for the rest of the test.
export async function startWindowManager(t, home) {
  const wm = spawn('openbox', ['--sm-disable'], { env: home.env, stdio: 'ignore' });
  const exited = new Promise((resolve) => wm.on('exit', resolve));
  t.after(async () => {
    if (wm.exitCode === null && wm.signalCode === null) {
      wm.kill('SIGTERM');
      await exited;
    }
  });
  await until('the window manager', async () => (await run(PROBE, ['wm'])).stdout.trim() !== 'none', 20000);
}
