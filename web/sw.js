// Keeps one build of the game for play without a network: the page, the program, its data and
// icons, all from one build, in a cache named after that build and the worker's scope. A newer
// build is fetched whole into its own cache beside the old one and takes over only when the page
// asks (page.js: while no game runs); the old cache of that scope then goes. Other deployments
// on the same origin (/stable/ and /beta/, say) keep theirs.
'use strict';

const VERSION = '@VELMORINE_WEB_VERSION@';
const SCOPE = self.registration.scope;
// The build, a space, the scope: a build's name has no space, so the scope is all that follows.
const CACHE = 'velmorine-' + VERSION + ' ' + SCOPE;
const PAGE = 'index.html';
const FILES = [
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
].concat([@VELMORINE_LATE_FILES@].map((file) => file + '?v=' + VERSION));

self.addEventListener('install', function (event) {
  // The files named after this build may come from the browser's HTTP cache, where the page's
  // first load just left them; the others straight from the server, which may have a newer page.
  const request = (file) => new Request(file, { cache: file.includes('?v=') ? 'default' : 'reload' });
  // A build deployed during this install serves its own page already, which would not start
  // beside this build's program: the install fails before it opens its cache, and the newer
  // worker, which the page finds on its next visit, keeps the newer build whole.
  const thisBuildsPage = fetch(request(PAGE)).then(function (response) {
    return response.clone().text().then(function (text) {
      if (!response.ok || !text.includes('data-version="' + VERSION + '"')) {
        throw new Error(PAGE + ' is not of build ' + VERSION);
      }
      return response;
    });
  });
  // The page goes in last, so a cache without it was never whole. A cache this install made and
  // could not fill goes with the install; one that was there before (the same build, kept by a
  // worker before this one) stays.
  const keep = (page) => caches.has(CACHE).then((had) => caches.open(CACHE)
    .then((cache) => cache.addAll(FILES.map(request)).then(() => cache.put(PAGE, page)))
    .catch((error) => (had ? Promise.resolve() : caches.delete(CACHE)).then(function () {
      throw error;
    })));
  event.waitUntil(thisBuildsPage.then(keep));
});

// Whether a cache is one of this scope's builds: named after the scope, or, named after a build
// alone as before the scope was in the name, holding this scope's page.
function ours(name) {
  if (!name.startsWith('velmorine-')) return Promise.resolve(false);
  const space = name.indexOf(' ');
  if (space >= 0) return Promise.resolve(name.slice(space + 1) === SCOPE);
  return caches.open(name).then((cache) => cache.match(new URL(PAGE, SCOPE).href)).then((page) => !!page);
}

self.addEventListener('activate', function (event) {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(names.filter((name) => name !== CACHE).map((name) =>
        ours(name).then((mine) => mine && caches.delete(name)))))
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
  // place (a new program with an old page, or the reverse, would not start). Gone, not a
  // network's failure, so that such a page stops asking (library_velmorine.js).
  const built = url.searchParams.get('v');
  if (built !== null && built !== VERSION) {
    event.respondWith(new Response(null, { status: 410, statusText: 'Another build' }));
    return;
  }
  event.respondWith(
    caches.open(CACHE)
      .then((cache) => cache.match(page ? PAGE : request))
      .then((kept) => kept || fetch(request)));
});
