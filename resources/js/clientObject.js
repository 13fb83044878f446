// The page-side client object. It is run after every completed page load and leaves an existing vdClient alone.
(function (window, invokeMethod) {
    if (window.vdClient) {
        return;
    }
    window.vdClient = {
        receiveText: function (text) { invokeMethod("receiveText", text); },
        openWindow: function (url) { invokeMethod("openWindow", url); },
        setSelectedAccount: function (text) { invokeMethod("setSelectedAccount", text); },
        loadMenu: function () { invokeMethod("loadMenu"); },
        init: function () { invokeMethod("init"); },
        showMenuMask: function (text) { invokeMethod("showMenuMask", text); },
        closeTab: function (title, url) { invokeMethod("closeTab", title, url); },
        createNewTab: function (title, url) { invokeMethod("createNewTab", title, url); },
        loadTopAccounstInfo: function () { invokeMethod("loadTopAccounstInfo"); },
        loadTopUserInfo: function () { invokeMethod("loadTopUserInfo"); }
    };
})(window, function () { return QCefClient.invokeMethod.apply(QCefClient, arguments); });
