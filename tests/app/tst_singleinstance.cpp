#include "singleinstance.h"

#include <QProcess>
#include <QTest>
#include <QUuid>

#include <unistd.h>

class TestSingleInstance : public QObject
{
    Q_OBJECT
    const QString m_baseKey = "VerdoTest-" + QUuid::createUuid().toString(QUuid::Id128).left(8);

    QString startAndRead(QProcess &process)
    {
        process.start(PROBE_PATH, {m_baseKey});
        if (!process.waitForStarted() || !process.waitForReadyRead(10000))
            return {};
        return QString::fromLatin1(process.readLine()).trimmed();
    }

    char segmentByte()
    {
        QSharedMemory segment(SingleInstance::perUserKey(m_baseKey, ::getuid()));
        if (!segment.attach(QSharedMemory::ReadOnly))
            return 'x';
        segment.lock();
        const char byte = static_cast<const char *>(segment.constData())[0];
        segment.unlock();
        return byte;
    }

private slots:
    void secondStartSignalsAndEnds()
    {
        QProcess first;
        QCOMPARE(startAndRead(first), QString("first"));
        QCOMPARE(segmentByte(), '\0');

        QProcess second;
        QCOMPARE(startAndRead(second), QString("another"));
        QVERIFY(second.waitForFinished(5000));
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(segmentByte(), '1');
        QCOMPARE(first.state(), QProcess::Running);

        first.kill(); // SIGKILL: the segment and the lock file stay behind
        QVERIFY(first.waitForFinished(5000));

        QProcess third;
        QCOMPARE(startAndRead(third), QString("first"));
        QCOMPARE(segmentByte(), '\0');
        third.kill();
        third.waitForFinished(5000);
    }

    void showRequestByte()
    {
        QSharedMemory segment(m_baseKey + "-byte");
        QVERIFY(segment.create(1));
        QVERIFY(!SingleInstance::isShowRequested(&segment)); // as a fresh claim leaves it
        SingleInstance::requestShow(&segment);
        QVERIFY(SingleInstance::isShowRequested(&segment));
        QCOMPARE(static_cast<const char *>(segment.constData())[0], '1');
        SingleInstance::clearShowRequest(&segment);
        QVERIFY(!SingleInstance::isShowRequested(&segment));
        QCOMPARE(static_cast<const char *>(segment.constData())[0], '0');
    }

    void keysArePerUser()
    {
        QVERIFY(SingleInstance::perUserKey("VerdoClientAcc", 1000)
                != SingleInstance::perUserKey("VerdoClientAcc", 1001));
        QCOMPARE(SingleInstance().key(), SingleInstance::perUserKey("VerdoClientAcc", ::getuid()));
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
