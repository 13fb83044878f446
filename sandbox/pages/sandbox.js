// Shared helpers of the sandbox's web application pages.
(function (window) {
    "use strict";

    // The page's own access_token parameter: a plain browser has no request interceptor, so the
    // token travels in the address instead of the Authorization header.
    function pageToken() {
        return new URLSearchParams(window.location.search).get("access_token");
    }

    function withToken(address) {
        var token = pageToken();
        var url = new URL(address, window.location.href);
        if (!token || url.origin !== window.location.origin || url.searchParams.has("access_token"))
            return url.href;
        url.searchParams.set("access_token", token);
        return url.href;
    }

    // vdClient of this frame, or of the top frame for a page shown in a tab.
    function client() {
        if (window.vdClient)
            return window.vdClient;
        try {
            return window.top !== window ? window.top.vdClient : undefined;
        } catch (e) {
            return undefined;
        }
    }

    // Calls ready(vdClient) once the client has announced itself; a frame opened after the
    // announcement finds the top frame's vdClient at once.
    function whenClientReady(ready) {
        var done = false;
        function check() {
            var c = client();
            if (c && !done) {
                done = true;
                ready(c);
            }
        }
        if (window.QCefClient) QCefClient.addEventListener("verdoClientReady", function (e) { check(); });
        check();
    }

    function readJson(response) {
        return response.text().then(function (text) {
            var json = null;
            try { json = JSON.parse(text); } catch (e) { /* not JSON: the status tells */ }
            return { status: response.status, json: json };
        });
    }

    function getJson(address) {
        return fetch(withToken(address), { credentials: "same-origin" }).then(readJson);
    }

    function postForm(address, fields) {
        return fetch(withToken(address), {
            method: "POST",
            credentials: "same-origin",
            headers: { "Content-Type": "application/x-www-form-urlencoded" },
            body: new URLSearchParams(fields).toString()
        }).then(readJson);
    }

    // Opens a tab through the client, or straight in the start page when there is no client.
    function openTab(title, address) {
        var c = client();
        if (c) {
            c.createNewTab(title, address);
            return;
        }
        if (window.top.createNewTab)
            window.top.createNewTab(title, address);
    }

    function makerSite() {
        return window.location.protocol + "//localhost:" + window.location.port;
    }

    window.Sandbox = {
        pageToken: pageToken, withToken: withToken, client: client, whenClientReady: whenClientReady,
        getJson: getJson, postForm: postForm, openTab: openTab, makerSite: makerSite
    };
})(window);
