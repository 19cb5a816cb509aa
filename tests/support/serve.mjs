// A static file server for the built page, on a free port of localhost. Like
// a server set to send precompressed files (nginx's gzip_static), it sends
// FILE.gz in place of FILE to a browser that accepts gzip, unless `plain`.
// It sends no validators (no ETag, no Last-Modified), and counts the
// requests for each path.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.ico': 'image/x-icon',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
  '.mid': 'audio/midi',
  '.mp3': 'audio/mpeg',
  '.txt': 'text/plain; charset=utf-8',
};

export async function serve(folder, { plain = false } = {}) {
  const requests = new Map();
  const server = createServer(async (request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
    requests.set(path, (requests.get(path) ?? 0) + 1);
    const file = join(folder, path.endsWith('/') ? path + 'index.html' : path);
    if (!file.startsWith(folder)) {
      response.writeHead(403).end();
      return;
    }
    const headers = { 'Content-Type': TYPES[extname(file)] ?? 'text/plain; charset=utf-8', 'Cache-Control': 'no-cache' };
    try {
      if (!plain && /\bgzip\b/.test(request.headers['accept-encoding'] ?? '')) {
        try {
          const body = await readFile(file + '.gz');
          response.writeHead(200, { ...headers, 'Content-Encoding': 'gzip', Vary: 'Accept-Encoding' });
          response.end(body);
          return;
        } catch {
          // No compressed copy: the file itself.
        }
      }
      const body = await readFile(file);
      response.writeHead(200, headers);
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close(), requests };
}
