// Page side of QCefView: defines window.QCefClient in every frame before the page's own scripts run.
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

    function send(frameId, frameUrl, method, args) {
        if (bridge)
            bridge.invokeMethod(frameId, frameUrl, method, args);
        else
            pending.push([frameId, frameUrl, method, args]);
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
                    bridge.invokeMethod.apply(bridge, call);
                });
            });
        }
    }

    Object.freeze(client);
    Object.defineProperty(window, 'QCefClient', { value: client, enumerable: true });
})();
