/*
 * Opens the about dialog on a GlobalData filled by the test and checks that the version and the
 * style sheet shown come from that object. Each test sets the field first and builds the dialog
 * afterwards, so the values are in place when the constructor runs.
 */
#include "aboutdialog.h"
#include "globaldata.h"
#include "privatehome.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

class TestAboutDialog : public QObject
{
    Q_OBJECT
    // A private home: GlobalData creates the documents folders.
    PrivateHome m_home;

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
    }

    void showsTheRunningVersion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::newRow("release") << "4.2.4";
        QTest::newRow("longer") << "10.12.1-beta";
    }

    void showsTheRunningVersion()
    {
        QFETCH(QString, version);
        GlobalData data(m_home.path());
        data.m_version = version;
        AboutDialog dialog(&data);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // For the row "release" the label must read "版本号：4.2.4": the prefix is fixed, the rest is
        // m_version unchanged.
        QCOMPARE(dialog.findChild<QLabel *>("label_4")->text(), "版本号：" + version);
        QCOMPARE(dialog.findChild<QLabel *>("label_6")->text(), QString("软件开发公司：Brisqueland"));

        QTest::mouseClick(dialog.findChild<QPushButton *>("btnOK"), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
    }

    void styleSheetOnlyWhenThereIsOne_data()
    {
        QTest::addColumn<QString>("styleSheet");
        // A null QString stands for no style sheet; the dialog's own must then be empty too.
        QTest::newRow("none") << QString();
        QTest::newRow("application's") << "QPushButton { color: white; }";
    }

    void styleSheetOnlyWhenThereIsOne()
    {
        QFETCH(QString, styleSheet);
        GlobalData data(m_home.path());
        data.m_styleSheet = styleSheet;
        AboutDialog dialog(&data);
        QCOMPARE(dialog.styleSheet(), styleSheet);
    }
};

QTEST_MAIN(TestAboutDialog)
#include "tst_dialogs_about.moc"
