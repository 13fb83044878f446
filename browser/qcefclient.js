// Page side of BrowserView: defines window.QCefClient in every frame before the page's own scripts run.
// Only the top frame has the web channel's transport, so it owns the channel and queues calls made before
// the channel is up; same-origin frames go through the top frame's client. Cross-origin frames get none.
(function () {
    'use strict';

    var isTop = window === window.top;
    var topClient = null;
    if (!isTop) {
        try {
            topClient = window.top.QCefClient;
        } catch (error) {
            return;
        }
        if (!topClient)
            return;
    }

    var listeners = new Map();
    var bridge = null;
    var pending = [];
    var nextFrameId = 1;

    function dispatch(name, properties) {
        var list = listeners.get(name);
        if (!list)
            return;
        list.slice().forEach(function (listener) {
            try {
                listener(Object.assign({}, properties));
            } catch (error) {
                console.error(error);
            }
        });
    }

    // Calls made before the channel is up wait for it.
    function toBridge(call) {
        if (bridge)
            call(bridge);
        else
            pending.push(call);
    }

    function send(frameId, frameUrl, method, args) {
        toBridge(function (target) { target.invokeMethod(frameId, frameUrl, method, args); });
    }

    function reportRefusal(frameUrl, address) {
        toBridge(function (target) { target.callRefused(frameUrl, address); });
    }

    function forEachFrameClient(win, callback) {
        for (var i = 0; i < win.frames.length; ++i) {
            var frame = win.frames[i];
            try {
                if (frame.QCefClient)
                    callback(frame.QCefClient);
            } catch (error) {
                // A cross-origin frame: neither its client nor its listeners are ours to reach.
            }
            forEachFrameClient(frame, callback);
        }
    }

    var frameId = isTop ? 0 : topClient._nextFrameId();
    var client = {};
    Object.defineProperties(client, {
        invokeMethod: {
            enumerable: true,
            value: function (method) {
                var args = Array.prototype.slice.call(arguments, 1);
                (isTop ? send : topClient._send)(frameId, window.location.href, String(method), args);
            }
        },
        addEventListener: {
            enumerable: true,
            value: function (name, listener) {
                if (typeof listener !== 'function')
                    return;
                var list = listeners.get(name) || [];
                if (list.indexOf(listener) < 0)
                    list.push(listener);
                listeners.set(name, list);
            }
        },
        removeEventListener: {
            enumerable: true,
            value: function (name, listener) {
                var list = listeners.get(name);
                var index = list ? list.indexOf(listener) : -1;
                if (index >= 0)
                    list.splice(index, 1);
            }
        },
        _dispatch: { value: dispatch }
    });

    if (isTop) {
        Object.defineProperties(client, {
            _send: { value: send },
            _reportRefusal: { value: reportRefusal },
            _nextFrameId: {
                value: function () {
                    return nextFrameId++;
                }
            },
            _broadcast: {
                value: function (name, properties) {
                    dispatch(name, properties);
                    forEachFrameClient(window, function (frameClient) {
                        frameClient._dispatch(name, properties);
                    });
                }
            }
        });
        if (window.qt && window.qt.webChannelTransport) {
            new QWebChannel(window.qt.webChannelTransport, function (channel) {
                bridge = channel.objects.qcefBridge;
                pending.splice(0).forEach(function (call) {
                    call(bridge);
                });
            });
        }
    }

    Object.freeze(client);
    Object.defineProperty(window, 'QCefClient', { value: client, enumerable: true });

    // The page's data calls to its own origin may carry the bearer token the program adds to them: a refusal of
    // the token is told to the program, which gets a new one. No other answer is told.
    var ownOrigin = window.location.origin;
    var report = isTop ? reportRefusal : topClient._reportRefusal;

    function isOwn(address) {
        try {
            return new URL(address, document.baseURI).origin === ownOrigin;
        } catch (error) {
            return false;
        }
    }

    function tellRefusal(address, status, challenge) {
        // An unreadable challenge (null) may be the token's; a readable one says.
        if (status === 401 && (challenge === null || /invalid_token/.test(challenge)))
            report(window.location.href, String(address));
    }

    var pageFetch = window.fetch;
    if (pageFetch) {
        window.fetch = function (input) {
            var address = typeof Request === 'function' && input instanceof Request ? input.url : String(input);
            var own = isOwn(address);
            return pageFetch.apply(this, arguments).then(function (response) {
                if (own)
                    tellRefusal(address, response.status, response.headers.get('WWW-Authenticate'));
                return response;
            });
        };
    }

    var pageOpen = XMLHttpRequest.prototype.open;
    var pageSend = XMLHttpRequest.prototype.send;
    var addresses = new WeakMap();
    XMLHttpRequest.prototype.open = function (method, address) {
        addresses.set(this, String(address));
        return pageOpen.apply(this, arguments);
    };
    XMLHttpRequest.prototype.send = function () {
        var request = this;
        var address = addresses.get(request);
        if (address !== undefined && isOwn(address)) {
            request.addEventListener('loadend', function () {
                tellRefusal(address, request.status, request.getResponseHeader('WWW-Authenticate'));
            });
        }
        return pageSend.apply(this, arguments);
    };
})();
