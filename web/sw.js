// Keeps one build of the game for play without a network: the page, the program, its data and
// icons, all from one build, in a cache named after that build. A newer build is fetched whole
// into its own cache beside the old one and takes over only when the page asks (page.js: while
// no game runs); the old cache then goes.
'use strict';

const VERSION = '@VELMORINE_WEB_VERSION@';
const CACHE = 'velmorine-' + VERSION;
const FILES = [
  'index.html',
  'page.js?v=' + VERSION,
  'velmorine.js?v=' + VERSION,
  'velmorine.wasm?v=' + VERSION,
  'velmorine.data.gz?v=' + VERSION,
  'manifest.webmanifest',
  'favicon.ico',
  'icon-192.png',
  'icon-512.png',
  'icon-maskable-512.png',
  'demo.txt',
];

self.addEventListener('install', function (event) {
  // The files named after this build may come from the browser's HTTP cache, where the page's
  // first load just left them; the others straight from the server, which may have a newer page.
  const request = (file) => new Request(file, { cache: file.includes('?v=') ? 'default' : 'reload' });
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES.map(request))));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(
        names.filter((name) => name.startsWith('velmorine-') && name !== CACHE).map((name) => caches.delete(name))))
      .then(() => self.clients.claim()));
});

self.addEventListener('message', function (event) {
  if (event.data === 'take over') self.skipWaiting();
});

self.addEventListener('fetch', function (event) {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  const scope = new URL(self.registration.scope);
  const path = url.pathname.slice(scope.pathname.length);
  // Every address of the page (its options included) is the one page.
  const page = request.mode === 'navigate' && (path === '' || path === 'index.html');
  // A page of another build asks for its own program and data: never this build's in their
  // place (a new program with an old page, or the reverse, would not start).
  const built = url.searchParams.get('v');
  if (built !== null && built !== VERSION) {
    event.respondWith(Response.error());
    return;
  }
  event.respondWith(
    caches.open(CACHE)
      .then((cache) => cache.match(page ? 'index.html' : request))
      .then((kept) => kept || fetch(request)));
});
