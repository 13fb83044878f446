// BrowserView: the page tools of a desktop browser (reload, zoom, find, print, edit commands, full screen).
#include "browserview.h"

#include "browserlog.h"
#include "browserpage.h"

#include <QBoxLayout>
#include <QChildEvent>
#include <QGuiApplication>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineFindTextResult>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWheelEvent>
#include <QWindow>

#include <chrono>

void BrowserView::connectPageTools()
{
    connect(m_page, &QWebEnginePage::findTextFinished, this, [this](const QWebEngineFindTextResult &result) {
        emit findFinished(result.activeMatch(), result.numberOfMatches());
    });
    connect(m_page, &QWebEnginePage::pdfPrintingFinished, this, &BrowserView::pdfSaved);
    // The window around the view decides how a granted full screen fills the screen.
    m_page->settings()->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
    connect(m_page, &QWebEnginePage::fullScreenRequested, this, [this](QWebEngineFullScreenRequest request) {
        if (request.toggleOn() && !onFullScreenRequest(request.origin())) {
            qCDebug(lcBrowserLayer) << "full screen refused to" << request.origin().toString();
            request.reject();
            return;
        }
        request.accept();
        emit fullScreenRequested(request.toggleOn());
    });
    // The wheel reaches the engine's render widget, which the view creates (and may replace) as a child.
    m_view->installEventFilter(this);
}

bool BrowserView::onFullScreenRequest(const QUrl &origin)
{
    Q_UNUSED(origin);
    return false;
}

void BrowserView::addStrip(QWidget *strip)
{
    static_cast<QBoxLayout *>(layout())->insertWidget(0, strip);
}

bool BrowserView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::ChildAdded) {
        if (QObject *child = static_cast<QChildEvent *>(event)->child(); child->isWidgetType())
            child->installEventFilter(this);
    } else if (watched != m_view
               && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress
                   || event->type() == QEvent::TouchBegin)) {
        userInput(event);
    } else if (watched != m_view && event->type() == QEvent::Show) {
        // The engine draws through a window of its own that Qt titles "Offscreen"; screen readers list it
        // among the program's windows by that name. Not the window's own title: it is not the window.
        for (QWindow *window : QGuiApplication::allWindows()) {
            if (window->title() == u"Offscreen" && window->inherits("QQuickWindow"))
                window->setTitle(QStringLiteral("网页"));
        }
    } else if (watched != m_view && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            if (const int delta = wheel->angleDelta().y())
                emit zoomRequested(delta > 0 ? 1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void BrowserView::reload()
{
    // A first load that never committed left nothing to reload: the page is asked for again.
    if (m_page->url().isEmpty() && !m_requestedUrl.isEmpty()) {
        m_page->load(m_requestedUrl);
        return;
    }
    m_page->triggerAction(QWebEnginePage::Reload);
}

void BrowserView::stopLoad()
{
    m_page->triggerAction(QWebEnginePage::Stop);
}

double BrowserView::zoomFactor() const
{
    return m_page->zoomFactor();
}

void BrowserView::setZoomFactor(double factor)
{
    m_page->setZoomFactor(factor);
}

void BrowserView::findText(const QString &text, bool backward)
{
    m_page->findText(text, backward ? QWebEnginePage::FindBackward : QWebEnginePage::FindFlags());
}

void BrowserView::printToPdf(const QPageLayout &layout, const std::function<void(const QByteArray &)> &done)
{
    m_page->printToPdf(done, layout);
}

void BrowserView::printToPdf(const QString &filePath)
{
    m_page->printToPdf(filePath);
}

QString BrowserView::title() const
{
    return m_page->title();
}

QAction *BrowserView::editAction(EditAction action) const
{
    switch (action) {
    case EditAction::Cut:
        return m_page->action(QWebEnginePage::Cut);
    case EditAction::Copy:
        return m_page->action(QWebEnginePage::Copy);
    case EditAction::Paste:
        return m_page->action(QWebEnginePage::Paste);
    case EditAction::SelectAll:
        return m_page->action(QWebEnginePage::SelectAll);
    }
    return nullptr;
}

QUrl BrowserView::contextLinkUrl() const
{
    const QWebEngineContextMenuRequest *request = m_view->lastContextMenuRequest();
    return request ? request->linkUrl() : QUrl();
}

QString BrowserView::contextMisspelledWord() const
{
    const QWebEngineContextMenuRequest *request = m_view->lastContextMenuRequest();
    return request ? request->misspelledWord() : QString();
}

QStringList BrowserView::contextSpellingSuggestions() const
{
    const QWebEngineContextMenuRequest *request = m_view->lastContextMenuRequest();
    return request ? request->spellCheckerSuggestions() : QStringList();
}

void BrowserView::replaceMisspelledWord(const QString &replacement)
{
    m_page->replaceMisspelledWord(replacement);
}
