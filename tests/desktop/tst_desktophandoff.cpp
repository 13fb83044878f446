#include "desktophandoff.h"

#include <QDesktopServices>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// What the program opens in the desktop's browser or file manager gets the environment the program was started
// with, not what it set for itself and its engine.
class TestDesktopHandOff : public QObject
{
    Q_OBJECT

private slots:
    void handOffsGetTheStartEnvironment_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("web page") << "https://www.example.com/help?a=1&b=%E4%B8%AD";
        QTest::newRow("folder") << "file:///tmp/";
    }
    void handOffsGetTheStartEnvironment()
    {
        QFETCH(QString, address);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // An xdg-open of the test's own that writes down what it was given.
        const QString report = folder.filePath("report");
        QFile opener(folder.filePath("xdg-open"));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        opener.write(QString("#!/bin/sh\n{ echo \"$1\"; env; } > '%1.part' && mv '%1.part' '%1'\n").arg(report).toUtf8());
        opener.close();
        opener.setPermissions(opener.permissions() | QFileDevice::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(folder.path()) + ':' + path);
        qputenv("VERDO_USERS_OWN", "kept");
        qunsetenv("QT_SCALE_FACTOR");

        DesktopHandOff handOff(QProcessEnvironment::systemEnvironment());
        qputenv("QT_SCALE_FACTOR", "1");
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--lang=zh-CN");
        QVERIFY(QDesktopServices::openUrl(QUrl(address)));
        QTRY_VERIFY(QFile::exists(report));
        qputenv("PATH", path);
        qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");

        QFile written(report);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = written.readAll().split('\n');
        QCOMPARE(QString::fromUtf8(lines.value(0)), QUrl(address).toString(QUrl::FullyEncoded));
        QVERIFY(lines.contains("VERDO_USERS_OWN=kept"));
        for (const QByteArray &line : lines) {
            QVERIFY2(!line.startsWith("QTWEBENGINE_") && !line.startsWith("QT_SCALE_FACTOR="), line.constData());
        }
    }
};

QTEST_MAIN(TestDesktopHandOff)
#include "tst_desktophandoff.moc"
