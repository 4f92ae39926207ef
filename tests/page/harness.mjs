// Shared pieces of the page tests: Debian's Chromium through playwright-core, and loopback HTTP
// servers on ephemeral ports. Each test gets its own browser context, so tests share no state.
import http from 'node:http';
import { chromium } from 'playwright-core';

export async function launchBrowser() {
  return chromium.launch({
    executablePath: process.env.VELVARO_CHROMIUM || '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage'],
  });
}

// A server on 127.0.0.1 that records every request and answers with `handler(req, res)`.
// `handler` may leave a request unanswered; close() ends such connections too. The browser's own
// favicon requests are answered 404 and not recorded.
export async function startServer(handler) {
  const requests = [];
  const sockets = new Set();
  const waiters = [];
  const server = http.createServer((req, res) => {
    let body = '';
    req.on('data', (chunk) => { body += chunk; });
    req.on('end', () => {
      if (req.url === '/favicon.ico') {
        res.writeHead(404);
        res.end();
        return;
      }
      requests.push({ method: req.method, url: req.url, headers: req.headers, body });
      for (const w of waiters.splice(0)) w();
      handler(req, res);
    });
  });
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  return {
    origin,
    requests,
    // Resolves once at least `count` requests have arrived.
    async waitForRequests(count, timeoutMs = 5000) {
      const deadline = Date.now() + timeoutMs;
      while (requests.length < count) {
        if (Date.now() > deadline) throw new Error(`expected ${count} requests, got ${requests.length}`);
        await new Promise((resolve) => { waiters.push(resolve); setTimeout(resolve, 50); });
      }
    },
    async close() {
      for (const socket of sockets) socket.destroy();
      await new Promise((resolve) => server.close(resolve));
    },
  };
}

// A server that serves fixed documents by path (for the page under test and its neighbours).
export async function servePages(pages) {
  return startServer((req, res) => {
    const path = new URL(req.url, 'http://x').pathname;
    if (path in pages) {
      res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
      res.end(pages[path]);
    } else {
      res.writeHead(404);
      res.end();
    }
  });
}

// A port on which nothing listens: connections are refused.
export async function refusedOrigin() {
  const server = http.createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return `http://127.0.0.1:${port}`;
}
