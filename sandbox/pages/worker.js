// A service worker that a page of the web application can register; it only sees the pages' requests.
self.addEventListener('fetch', function () {});
