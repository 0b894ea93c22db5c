// Axeway's service worker: keeps the page, the module and the assets of one build so the game
// starts and plays with no network, and fetches a new build in the background.
//
// Each build has its own cache, named after the build's version (a digest of every file below,
// written in when the game is built), so a changed file makes a new worker. The new worker fills
// its cache beside the old one and then waits: the running game keeps the build it started with,
// and the page asks the waiting worker to take over only at its next start, before the game loads.
"use strict";

const version = "@AX_WEB_VERSION@";
const cacheName = "axeway-" + version;
const files = [
  "./",
  "index.html",
  "page.js",
  "axeway.js",
  "axeway.wasm",
  "axeway.data",
  "manifest.webmanifest",
  "icons/icon-192.png",
  "icons/icon-512.png",
  "icons/icon-maskable-512.png",
];

self.addEventListener("install", (event) => {
  // Straight from the network: a copy the browser's HTTP cache kept from an older build must not
  // end up in this build's cache.
  event.waitUntil(
    caches.open(cacheName).then((cache) => cache.addAll(files.map((f) => new Request(f, { cache: "reload" })))),
  );
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith("axeway-") && n !== cacheName).map((n) => caches.delete(n))))
      .then(() => self.clients.claim()),
  );
});

// The page, at its start, when it finds this worker waiting.
self.addEventListener("message", (event) => {
  if (event.data === "axeway-take-over") self.skipWaiting();
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  if (new URL(request.url).origin !== self.location.origin) return;
  // The address's query (a play script, options) does not change what is served.
  event.respondWith(
    caches.open(cacheName).then((cache) => cache.match(request, { ignoreSearch: true }).then((hit) => hit || fetch(request))),
  );
});
