// Forgets what the shown page's origin stored in the browser: local and session storage, IndexedDB databases,
// Cache Storage, service workers and both file systems. Runs in an isolated world, where the page's own
// scripts cannot change the functions it calls; sets siteDataCleared in that world once everything is through.
// A database the page still holds open is deleted as soon as the page closes.
(function () {
    'use strict';

    function settle(promise) {
        return Promise.resolve(promise).then(function () {}, function () {});
    }

    function deleteDatabases() {
        if (!window.indexedDB || !indexedDB.databases)
            return;
        return indexedDB.databases().then(function (databases) {
            return Promise.all(databases.map(function (database) {
                return new Promise(function (done) {
                    var request = indexedDB.deleteDatabase(database.name);
                    request.onsuccess = request.onerror = request.onblocked = done;
                });
            }));
        });
    }

    function deleteCaches() {
        if (!window.caches)
            return;
        return caches.keys().then(function (names) {
            return Promise.all(names.map(function (name) { return caches.delete(name); }));
        });
    }

    function unregisterServiceWorkers() {
        if (!navigator.serviceWorker)
            return;
        return navigator.serviceWorker.getRegistrations().then(function (registrations) {
            return Promise.all(registrations.map(function (registration) { return registration.unregister(); }));
        });
    }

    async function emptyOriginPrivateFileSystem() {
        if (!navigator.storage || !navigator.storage.getDirectory)
            return;
        var root = await navigator.storage.getDirectory();
        var names = [];
        for await (var name of root.keys())
            names.push(name);
        await Promise.all(names.map(function (name) { return root.removeEntry(name, { recursive: true }); }));
    }

    // The older, prefixed file system: its entries are read in batches until none is left.
    function emptyFileSystem(type) {
        if (!window.webkitRequestFileSystem)
            return;
        return new Promise(function (done) {
            webkitRequestFileSystem(type, 0, function (fileSystem) {
                var reader = fileSystem.root.createReader();
                (function nextBatch() {
                    reader.readEntries(function (entries) {
                        if (!entries.length)
                            return done();
                        Promise.all(entries.map(function (entry) {
                            return new Promise(function (removed) {
                                if (entry.isDirectory)
                                    entry.removeRecursively(removed, removed);
                                else
                                    entry.remove(removed, removed);
                            });
                        })).then(nextBatch);
                    }, done);
                })();
            }, done);
        });
    }

    try {
        localStorage.clear();
        sessionStorage.clear();
    } catch (error) {
        // Storage the origin may not use: nothing to forget.
    }
    var steps = [deleteDatabases, deleteCaches, unregisterServiceWorkers, emptyOriginPrivateFileSystem,
                 function () { return emptyFileSystem(window.TEMPORARY); },
                 function () { return emptyFileSystem(window.PERSISTENT); }];
    Promise.all(steps.map(function (step) {
        try {
            return settle(step());
        } catch (error) {
            return settle();
        }
    })).then(function () { window.siteDataCleared = true; });
})();
