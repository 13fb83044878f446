// BrowserView: the answers to a page's requests for features of the machine, all in this one place. Every request
// is answered at once, so that no page waits for ever on a question nobody shows. Qt 6.4 asks through
// featurePermissionRequested; Qt 6.8 replaced it with permissionRequested(QWebEnginePermission).
#include "browserview.h"

#include "browserlog.h"
#include "browserpage.h"

#include <QWebEngineFileSystemAccessRequest>
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
#include <QWebEnginePermission>
#endif
#include <QWebEngineRegisterProtocolHandlerRequest>

namespace {

// Gives the log wording for a permission. With no default label a compiler can warn when an
// enumerator is added; Other, and a value outside the list, reaches the shared fallback.
const char *nameOf(BrowserView::Permission permission)
{
    switch (permission) {
    case BrowserView::Permission::Notifications:
        return "notifications";
    case BrowserView::Permission::Geolocation:
        return "geolocation";
    case BrowserView::Permission::MediaCapture:
        return "camera or microphone";
    case BrowserView::Permission::ScreenCapture:
        return "screen capture";
    case BrowserView::Permission::MouseLock:
        return "mouse lock";
    case BrowserView::Permission::Other:
        break;
    }
    return "another feature";
}

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
// Folds the engine's features into the view's coarser set before the decision: microphone, camera
// and both together all become MediaCapture, so the decision cannot tell them apart. A feature
// with no case here counts as Other.
BrowserView::Permission permissionOf(QWebEnginePage::Feature feature)
{
    switch (feature) {
    case QWebEnginePage::Notifications:
        return BrowserView::Permission::Notifications;
    case QWebEnginePage::Geolocation:
        return BrowserView::Permission::Geolocation;
    case QWebEnginePage::MediaAudioCapture:
    case QWebEnginePage::MediaVideoCapture:
    case QWebEnginePage::MediaAudioVideoCapture:
        return BrowserView::Permission::MediaCapture;
    case QWebEnginePage::DesktopVideoCapture:
    case QWebEnginePage::DesktopAudioVideoCapture:
        return BrowserView::Permission::ScreenCapture;
    case QWebEnginePage::MouseLock:
        return BrowserView::Permission::MouseLock;
    }
    return BrowserView::Permission::Other;
}
#else
// The same folding for Qt 6.8 and later. Keep the two versions in step, or the same request is
// decided differently depending on the Qt version built against.
BrowserView::Permission permissionOf(QWebEnginePermission::PermissionType type)
{
    switch (type) {
    case QWebEnginePermission::PermissionType::Notifications:
        return BrowserView::Permission::Notifications;
    case QWebEnginePermission::PermissionType::Geolocation:
        return BrowserView::Permission::Geolocation;
    case QWebEnginePermission::PermissionType::MediaAudioCapture:
    case QWebEnginePermission::PermissionType::MediaVideoCapture:
    case QWebEnginePermission::PermissionType::MediaAudioVideoCapture:
        return BrowserView::Permission::MediaCapture;
    case QWebEnginePermission::PermissionType::DesktopVideoCapture:
    case QWebEnginePermission::PermissionType::DesktopAudioVideoCapture:
        return BrowserView::Permission::ScreenCapture;
    case QWebEnginePermission::PermissionType::MouseLock:
        return BrowserView::Permission::MouseLock;
    // The engine has kinds without a counterpart here, such as clipboard access; they are still
    // put to the decision, as Other.
    default:
        return BrowserView::Permission::Other;
    }
}
#endif

} // namespace

void BrowserView::connectPermissions()
{
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    connect(m_page, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl &origin, QWebEnginePage::Feature feature) {
                const bool granted = answerPermission(origin, permissionOf(feature));
                // The answer names the engine's own feature, not the folded one: a
                // MediaAudioCapture request is decided as MediaCapture but answered as
                // MediaAudioCapture, for the origin that asked.
                m_page->setFeaturePermission(origin, feature,
                                             granted ? QWebEnginePage::PermissionGrantedByUser
                                                     : QWebEnginePage::PermissionDeniedByUser);
            });
#else
    connect(m_page, &QWebEnginePage::permissionRequested, this, [this](QWebEnginePermission permission) {
        // Here the request object takes the answer itself, so origin and type need not be passed
        // back.
        if (answerPermission(permission.origin(), permissionOf(permission.permissionType())))
            permission.grant();
        else
            permission.deny();
    });
#endif
    // Handling the desktop's links and reaching into its folders are never a page's to have.
    connect(m_page, &QWebEnginePage::registerProtocolHandlerRequested, this,
            [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    // Like the handler above, this rejects without going through answerPermission, so
    // onPermissionRequest is not asked and no log line is written.
    connect(m_page, &QWebEnginePage::fileSystemAccessRequested, this,
            [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
}

// Both Qt branches come through here, so a decision is logged in the same words on either. The
// caller passes the returned value to the engine straight away, so onPermissionRequest has to
// decide before it returns.
bool BrowserView::answerPermission(const QUrl &origin, Permission permission)
{
    const bool granted = onPermissionRequest(origin, permission);
    qCInfo(lcBrowserLayer).noquote() << (granted ? "granted" : "denied") << nameOf(permission) << "to"
                                     << origin.toString();
    return granted;
}

// Refuses whatever the origin and permission: a geolocation request that ends here is logged as
// denied and denied at the engine.
bool BrowserView::onPermissionRequest(const QUrl &origin, Permission permission)
{
    Q_UNUSED(origin);
    Q_UNUSED(permission);
    return false;
}
