#include "imgtipform.h"
#include "verdomessagebox.h"

#include <QBuffer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

class TestFramedPopups : public QObject
{
    Q_OBJECT

private slots:
    void messageBoxModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("cancelShown");
        QTest::addColumn<QString>("title");
        QTest::newRow("0") << 0 << false << "错误";
        QTest::newRow("1") << 1 << true << "错误";
        QTest::newRow("2") << 2 << false << "错误";
        QTest::newRow("5 keeps the default title") << 5 << true << "提示";
    }
    void messageBoxModes()
    {
        QFETCH(int, mode);
        QFETCH(bool, cancelShown);
        QFETCH(QString, title);
        VerdoMessageBox box;
        box.setMessage("错误", "请求地址不能为空", mode);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QCOMPARE(box.findChild<QPushButton *>("btnCancel")->isVisible(), cancelShown);
        QVERIFY(box.findChild<QPushButton *>("btnMsgBoxOk")->isVisible());
        QCOMPARE(box.findChild<QLabel *>("lab_Title")->text(), title);
        QCOMPARE(box.windowTitle(), title);
        QCOMPARE(box.findChild<QLabel *>("labInfo")->text(), QString("请求地址不能为空"));
        QVERIFY(box.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(box.property("Form").toBool(), true);
    }

    void resultsOfTheButtons()
    {
        VerdoMessageBox box;
        box.setMessage("t", "x", 1);
        QTimer::singleShot(0, &box,
                           [&] { QTest::mouseClick(box.findChild<QPushButton *>("btnMsgBoxOk"), Qt::LeftButton); });
        QCOMPARE(box.exec(), 1);
        QTimer::singleShot(0, &box,
                           [&] { QTest::mouseClick(box.findChild<QPushButton *>("btnCancel"), Qt::LeftButton); });
        QCOMPARE(box.exec(), 0);
        QTimer::singleShot(0, &box,
                           [&] { QTest::mouseClick(box.findChild<QPushButton *>("btnExit"), Qt::LeftButton); });
        QCOMPARE(box.exec(), 0);
    }

    void longTextWrapsInsideTheFixedBox()
    {
        VerdoMessageBox box;
        box.setMessage("t", QString(400, QChar(u'长')), 2);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QCOMPARE(box.size(), QSize(360, 184));
        QVERIFY(box.findChild<QLabel *>("labInfo")->wordWrap());
    }

    void dragsWithTheLeftButtonOnly()
    {
        VerdoMessageBox box;
        box.setMessage("t", "x", 2);
        box.move(100, 100);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        const QPoint start = box.pos();
        const QPoint inside(20, 100);

        QTest::mousePress(&box, Qt::RightButton, {}, inside);
        QMouseEvent rightMove(QEvent::MouseMove, inside + QPoint(40, 30), box.mapToGlobal(inside + QPoint(40, 30)),
                              Qt::NoButton, Qt::RightButton, {});
        QApplication::sendEvent(&box, &rightMove);
        QTest::mouseRelease(&box, Qt::RightButton, {}, inside);
        QCOMPARE(box.pos(), start);

        QTest::mousePress(&box, Qt::LeftButton, {}, inside);
        QMouseEvent leftMove(QEvent::MouseMove, inside + QPoint(40, 30), box.mapToGlobal(inside + QPoint(40, 30)),
                             Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(&box, &leftMove);
        QTest::mouseRelease(&box, Qt::LeftButton, {}, inside);
        QCOMPARE(box.pos(), start + QPoint(40, 30));
    }

    void imageTipShowsItsPictureAndHidesOffItsAnchor()
    {
        QWidget window;
        window.resize(400, 300);
        auto *anchor = new QToolButton(&window);
        anchor->setGeometry(50, 20, 60, 60);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        ImgTipForm tip;
        tip.m_pAnchor = anchor;
        QImage picture(30, 30, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QByteArray pictureData;
        QBuffer png(&pictureData);
        png.open(QIODevice::WriteOnly);
        picture.save(&png, "PNG");

        auto *label = tip.findChild<QLabel *>("labelImg");
        tip.showImage({}); // no picture yet: an empty 140 x 159 area
        QVERIFY(label->pixmap().isNull());
        QCOMPARE(label->size(), QSize(140, 159));
        tip.showImage(pictureData);
        QCOMPARE(label->pixmap().size(), QSize(30, 30));

        tip.move(anchor->mapToGlobal(QPoint(0, anchor->height() + 3)));
        tip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tip));
        auto moveTo = [&](const QPoint &global) {
            QMouseEvent move(QEvent::MouseMove, tip.mapFromGlobal(global), global, Qt::NoButton, Qt::NoButton, {});
            QApplication::sendEvent(&tip, &move);
        };
        moveTo(anchor->mapToGlobal(QPoint(anchor->width(), anchor->height()))); // edge of the anchor, counted in
        QVERIFY(tip.isVisible());
        moveTo(tip.mapToGlobal(QPoint(10, 10)));
        QVERIFY(tip.isVisible());
        moveTo(window.mapToGlobal(QPoint(390, 290)));
        QVERIFY(!tip.isVisible());
    }
};

QTEST_MAIN(TestFramedPopups)
#include "tst_framedpopups.moc"
