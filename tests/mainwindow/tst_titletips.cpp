// The title strip's picture tips from the keyboard alone: Tab reaches their buttons, Return, Enter or Space shows
// the tip without taking the focus from the button, Escape or Tab hides it again. Real key events on a signed-in
// main window against the sandbox.
#include "imgtipform.h"
#include "mainwindowsession.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTest>

#include <memory>

namespace {

// Counts how often a tip was shown and hidden.
class ShowCounter : public QObject
{
public:
    int shown = 0;
    int hidden = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        shown += event->type() == QEvent::Show;
        hidden += event->type() == QEvent::Hide;
        return false;
    }
};

ImgTipForm *tipOf(const QWidget *button)
{
    for (QWidget *widget : QApplication::allWidgets()) {
        if (auto *tip = qobject_cast<ImgTipForm *>(widget); tip && tip->m_pAnchor == button)
            return tip;
    }
    return nullptr;
}

} // namespace

class TestTitleTips : public QObject
{
    Q_OBJECT

    std::unique_ptr<Session> m_session;

private slots:
    void initTestCase()
    {
        m_session = std::make_unique<Session>();
        QTRY_VERIFY_WITH_TIMEOUT(m_session->bridgeReady(), 20000);
        for (const char *picture : {"/Img/newicon/客服二维码.png", "/Img/newicon/微信扫码1.png",
                                    "/Img/newicon/BQL下载APP二维码ForClient.png"})
            QTRY_VERIFY_WITH_TIMEOUT(!m_session->fixture.server.requestsTo(picture).isEmpty(), 10000);
    }

    void cleanupTestCase() { m_session.reset(); }

    void keyboardShowsAndHidesEachTip_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        QTest::newRow("在线客服, Return") << "toolButtonCustomer" << int(Qt::Key_Return);
        QTest::newRow("加群交流, Enter") << "toolButtonGroup" << int(Qt::Key_Enter);
        QTest::newRow("下载APP, Space") << "toolButtonDownApp" << int(Qt::Key_Space);
    }

    void keyboardShowsAndHidesEachTip()
    {
        QFETCH(QString, button);
        QFETCH(int, key);
        MainWindow *window = m_session->window.get();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        auto *target = m_session->find<QToolButton>(qPrintable(button));
        ImgTipForm *tip = tipOf(target);
        QVERIFY(target && tip);

        // From the account-set box, the first control of the strip, Tab walks the strip's buttons.
        m_session->find<QComboBox>("comboBox")->setFocus(Qt::TabFocusReason);
        QStringList walked;
        for (int i = 0; i < 12 && QApplication::focusWidget() != target; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walked << QApplication::focusWidget()->objectName();
        }
        QVERIFY2(QApplication::focusWidget() == target, qPrintable(walked.join(", ")));

        ShowCounter counter;
        tip->installEventFilter(&counter);
        QTest::keyClick(target, Qt::Key(key));
        QTRY_VERIFY(tip->isVisible());
        QCoreApplication::processEvents();
        // Shown once and left shown: the button keeps the focus and the window stays the active one.
        QCOMPARE(counter.shown, 1);
        QCOMPARE(counter.hidden, 0);
        QVERIFY(tip->isVisible());
        QCOMPARE(QApplication::focusWidget(), target);
        QCOMPARE(QApplication::activeWindow(), window);
        QVERIFY(!tip->findChild<QLabel *>("labelImg")->pixmap().isNull());
        QCOMPARE(tip->pos().y(),
                 target->mapTo(window, QPoint(0, 0)).y() + target->height() + window->geometry().y() + 3);

        QTest::keyClick(target, Qt::Key_Escape);
        QVERIFY(!tip->isVisible());
        QCOMPARE(QApplication::focusWidget(), target);
        QVERIFY(window->isVisible());

        // Shown again, it goes when the focus moves on.
        QTest::keyClick(target, Qt::Key(key));
        QTRY_VERIFY(tip->isVisible());
        QTest::keyClick(target, Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != target);
        QVERIFY(!tip->isVisible());
        tip->removeEventFilter(&counter);
    }
};

QTEST_MAIN(TestTitleTips)
#include "tst_titletips.moc"
