// The page's service worker: keeps every file of one build in a cache named
// for that build, so the game starts and plays (with its music) without a
// network after one visit. A new build is fetched whole and checked against
// the digests it was built with before its cache exists; it takes over once
// no page of the old build is open (a page keeps the build it started with:
// no claim, no skipped waiting), and the old cache goes in the same step, so
// a page never gets files of two builds.
'use strict';

// Filled in at build time: the build's id and each file's SHA-256.
const BUILD = '@BUILD@';
const CACHE_PREFIX = 'vantorel-';

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
}

// A file of this build: from the HTTP cache, unchecked by the server, if its
// digest matches (so what the page has just loaded is not fetched again,
// whatever the server's validators), else from the server.
async function fetchChecked(path, digest) {
  for (const cache of ['force-cache', 'reload']) {
    const response = await fetch(path, { cache });
    if (!response.ok) throw new Error(`${path}: HTTP ${response.status}`);
    const body = await response.clone().arrayBuffer();
    if (hex(await crypto.subtle.digest('SHA-256', body)) === digest) return response;
  }
  throw new Error(`${path} is not the file of build ${BUILD.id}`);
}

// Files that shrink well are kept gzip'ed (the game's pictures and sounds
// are most of its 2 MB), so the offline copy takes a third of the room; they
// are unpacked as they are served. A browser without compression streams
// keeps them as they are.
const PACKED = /\.(wasm|js|html|mid|webmanifest|txt|ico)$/;
const PACKED_HEADER = 'X-Vantorel-Packed';

async function packed(path, response) {
  if (!PACKED.test(path) || typeof CompressionStream === 'undefined' || typeof DecompressionStream === 'undefined') {
    return response;
  }
  const headers = new Headers(response.headers);
  headers.set(PACKED_HEADER, 'gzip');
  headers.delete('Content-Length');
  const body = await new Response(response.body.pipeThrough(new CompressionStream('gzip'))).arrayBuffer();
  return new Response(body, { status: response.status, statusText: response.statusText, headers });
}

function unpacked(response) {
  if (response.headers.get(PACKED_HEADER) !== 'gzip') return response;
  const headers = new Headers(response.headers);
  headers.delete(PACKED_HEADER);
  return new Response(response.body.pipeThrough(new DecompressionStream('gzip')),
                      { status: response.status, statusText: response.statusText, headers });
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const name = CACHE_PREFIX + BUILD.id;
    await caches.delete(name);  // a cache left half-made is never used
    const responses = await Promise.all(Object.entries(BUILD.files).map(
        async ([path, digest]) => [path, await packed(path, await fetchChecked(path, digest))]));
    const cache = await caches.open(name);
    await Promise.all(responses.map(([path, response]) => cache.put(path, response)));
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    const stale = (await caches.keys()).filter((key) => key.startsWith(CACHE_PREFIX) && key !== CACHE_PREFIX + BUILD.id);
    await Promise.all(stale.map((key) => caches.delete(key)));
  })());
});

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  const url = new URL(event.request.url);
  if (url.origin !== location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE_PREFIX + BUILD.id);
    const path = new URL(url.pathname === new URL('./', location).pathname ? 'index.html' : url.pathname, location);
    const cached = await cache.match(path.href, { ignoreSearch: true, ignoreVary: true });
    return cached ? unpacked(cached) : fetch(event.request);
  })());
});
