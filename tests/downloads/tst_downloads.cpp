#include "browserview.h"
#include "clientfixture.h"
#include "downloaditem.h"
#include "downloadmanagerwidget.h"
#include "downloadprogress.h"
#include "downloadwidget.h"
#include "fakenotificationserver.h"
#include "logcapture.h"
#include "trayhost.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QWebEngineDownloadRequest>

#include <cerrno>
#include <cstring>
#include <memory>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Chromium starts with the first view; its first page can take a while under Xvfb.
constexpr int loadTimeout = 30000;
const QString sizedPath = "/Downloads/ledger-2024.dat";
const QString streamedPath = "/Downloads/journal-2024.csv";

// A plain view that hands every download to the manager under test, as the program's web view does.
class HandingView : public BrowserView
{
public:
    DownloadManagerWidget *manager = nullptr;
    QList<DownloadItem *> items;
    // Runs once the manager has taken the download, still inside the announcement.
    std::function<void(DownloadItem *)> afterHandOver;

protected:
    void onBeforeDownload(DownloadItem *item) override
    {
        items.append(item);
        if (manager)
            manager->addDownload(item);
        if (afterHandOver)
            afterHandOver(item);
    }
};

// Stands in for the desktop's file manager.
class FolderOpener : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened.append(url); }
};

QList<DownloadWidget *> rowsOf(const DownloadManagerWidget &manager)
{
    QList<DownloadWidget *> rows;
    for (int i = 0; i < manager.m_itemsLayout->count(); ++i) {
        if (auto *row = qobject_cast<DownloadWidget *>(manager.m_itemsLayout->itemAt(i)->widget()))
            rows.append(row);
    }
    return rows;
}

qint64 fileSize(const QString &path)
{
    return QFileInfo(path).size();
}

} // namespace

class TestDownloads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void sizesReadInBinaryUnitsAndTheLocale_data();
    void sizesReadInBinaryUnitsAndTheLocale();
    void progressTexts_data();
    void progressTexts();
    void interruptionsInWords_data();
    void interruptionsInWords();
    void downloadCompletes_data();
    void downloadCompletes();
    void newestOnTopAndRemovingAll();
    void stopCancelsThenRemoves();
    void serverCannotChooseTheFolder_data();
    void serverCannotChooseTheFolder();
    void savedAsANewPlainFileUnderACleanName_data();
    void savedAsANewPlainFileUnderACleanName();
    void declinedSaveAsChangesNothing_data();
    void declinedSaveAsChangesNothing();
    void finishedDownloadIsAnnounced_data();
    void finishedDownloadIsAnnounced();
    void withoutNotificationServiceTheTrayAnnounces();
    void failedDownloadSaysWhy_data();
    void failedDownloadSaysWhy();
    void completeFileThatCannotTakeItsPlaceIsKept();

private:
    // Starts a download of the sandbox path and waits until the manager has been asked about it.
    void startDownload(DownloadManagerWidget &manager, const QString &path);
    // The manager saves into the test folder, each download under its own name.
    void saveIntoTestFolder(DownloadManagerWidget &manager);

    std::unique_ptr<ClientFixture> m_fixture;
    std::unique_ptr<HandingView> m_view;
    QTemporaryDir m_saveDir;
    QStringList m_proposedPaths;
    int m_saved = 0;
};

void TestDownloads::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_fixture = std::make_unique<ClientFixture>();
    QVERIFY(m_fixture->isReady());
    QVERIFY(m_saveDir.isValid());
    m_view = std::make_unique<HandingView>();
    m_view->resize(200, 150);
    m_view->show();
}

void TestDownloads::cleanupTestCase()
{
    m_view.reset();
    m_fixture.reset();
}

void TestDownloads::startDownload(DownloadManagerWidget &manager, const QString &path)
{
    m_view->manager = &manager;
    const qsizetype before = m_view->items.size();
    m_view->navigateToUrl(m_fixture->server.baseUrl().resolved(QUrl(path)).toString());
    QTRY_COMPARE_WITH_TIMEOUT(m_view->items.size(), before + 1, loadTimeout);
}

void TestDownloads::saveIntoTestFolder(DownloadManagerWidget &manager)
{
    manager.chooseSavePath = [this](const QString &proposedPath) {
        m_proposedPaths.append(proposedPath);
        return m_saveDir.filePath(QStringLiteral("%1-%2").arg(++m_saved).arg(QFileInfo(proposedPath).fileName()));
    };
}

void TestDownloads::sizesReadInBinaryUnitsAndTheLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("bytes") << "en_US" << 512.0 << "512 B";
    QTest::newRow("last byte count") << "en_US" << 1023.0 << "1,023 B";
    QTest::newRow("KiB") << "en_US" << 1536.0 << "1.50 KiB";
    QTest::newRow("MiB") << "en_US" << 1048576.0 << "1.00 MiB";
    QTest::newRow("GiB") << "en_US" << 1073741824.0 << "1.00 GiB";
    QTest::newRow("over 2 GiB") << "en_US" << 5.0 * 1073741824.0 + 1.0 << "5.00 GiB";
    QTest::newRow("localised") << "de_DE" << 1536.0 << "1,50 KiB";
}

void TestDownloads::sizesReadInBinaryUnitsAndTheLocale()
{
    QFETCH(QString, locale);
    QFETCH(double, bytes);
    QFETCH(QString, text);
    const QLocale previous;
    QLocale::setDefault(QLocale(locale));
    const QString formatted = ::formatBytes(bytes);
    QLocale::setDefault(previous);
    QCOMPARE(formatted, text);
}

void TestDownloads::progressTexts_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<qint64>("received");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<int>("reason");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("format");

    const qint64 gib = 1073741824;
    QTest::newRow("333 of 1000 rounds down") << 0 << qint64(333) << qint64(1000) << qint64(1000) << 0 << 33 << true
                                             << "%p% - 已下载 333 B，共 1,000 B - 333 B/s";
    QTest::newRow("335 of 1000 rounds half up") << 0 << qint64(335) << qint64(1000) << qint64(500) << 0 << 34 << true
                                                << "%p% - 已下载 335 B，共 1,000 B - 670 B/s";
    QTest::newRow("empty file") << 0 << qint64(0) << qint64(0) << qint64(10) << 0 << 0 << true
                                << "%p% - 已下载 0 B，共 0 B - 0 B/s";
    QTest::newRow("over 2 GiB") << 0 << 3 * gib << 5 * gib << qint64(2000) << 0 << 60 << true
                                << "%p% - 已下载 3.00 GiB，共 5.00 GiB - 1.50 GiB/s";
    QTest::newRow("unknown size, no time yet")
        << 0 << qint64(1536) << qint64(-1) << qint64(0) << 0 << 0 << true << "大小未知 - 已下载 1.50 KiB - 0 B/s";
    QTest::newRow("unknown size reported as 0") << 0 << qint64(205 * 1024) << qint64(0) << qint64(1000) << 0 << 0
                                                << true << "大小未知 - 已下载 205.00 KiB - 205.00 KiB/s";
    QTest::newRow("cancelled") << 1 << qint64(512) << qint64(1000) << qint64(1000) << 0 << 0 << false
                               << "已取消 - 已下载 512 B - 512 B/s";
    QTest::newRow("completed") << 2 << qint64(1048576) << qint64(1048576) << qint64(500) << 0 << 100 << false
                               << "已完成 - 已下载 1.00 MiB - 2.00 MiB/s";
    // An interruption says why, and shows how far it came without a speed: nothing is coming in.
    QTest::newRow("interrupted, disk full") << 3 << qint64(512) << qint64(1000) << qint64(1000) << 3 << 51 << false
                                            << "下载失败 - 磁盘空间不足 - 已下载 512 B";
    QTest::newRow("interrupted, unknown size") << 3 << qint64(1536) << qint64(-1) << qint64(1000) << 20 << 0 << false
                                               << "下载失败 - 网络错误 - 已下载 1.50 KiB";
    QTest::newRow("interrupted, no reason given")
        << 3 << qint64(0) << qint64(1000) << qint64(0) << 0 << 0 << false << "下载失败 - 已下载 0 B";
}

void TestDownloads::progressTexts()
{
    QFETCH(int, state);
    QFETCH(qint64, received);
    QFETCH(qint64, total);
    QFETCH(qint64, elapsedMs);
    QFETCH(int, reason);
    QFETCH(int, value);
    QFETCH(bool, enabled);
    QFETCH(QString, format);

    const DownloadProgress progress = describeProgress(state, received, total, elapsedMs, reason);
    QCOMPARE(progress.value, value);
    QCOMPARE(progress.enabled, enabled);
    QCOMPARE(progress.format, format);
}

void TestDownloads::interruptionsInWords_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << int(QWebEngineDownloadRequest::NoReason) << "";
    QTest::newRow("disk full") << int(QWebEngineDownloadRequest::FileNoSpace) << "磁盘空间不足";
    QTest::newRow("no permission") << int(QWebEngineDownloadRequest::FileAccessDenied) << "没有写入权限";
    QTest::newRow("file failed") << int(QWebEngineDownloadRequest::FileFailed) << "无法写入文件";
    QTest::newRow("name too long") << int(QWebEngineDownloadRequest::FileNameTooLong) << "无法写入文件";
    QTest::newRow("file blocked") << int(QWebEngineDownloadRequest::FileBlocked) << "无法写入文件";
    QTest::newRow("hash mismatch") << int(QWebEngineDownloadRequest::FileHashMismatch) << "无法写入文件";
    QTest::newRow("network failed") << int(QWebEngineDownloadRequest::NetworkFailed) << "网络错误";
    QTest::newRow("network timeout") << int(QWebEngineDownloadRequest::NetworkTimeout) << "网络错误";
    QTest::newRow("invalid request") << int(QWebEngineDownloadRequest::NetworkInvalidRequest) << "网络错误";
    QTest::newRow("server failed") << int(QWebEngineDownloadRequest::ServerFailed) << "服务器错误";
    QTest::newRow("forbidden") << int(QWebEngineDownloadRequest::ServerForbidden) << "服务器错误";
    QTest::newRow("unreachable") << int(QWebEngineDownloadRequest::ServerUnreachable) << "服务器错误";
    // Chromium's own values that Qt's enumeration leaves out: a short body, and a shutdown.
    QTest::newRow("content length mismatch") << 38 << "服务器错误";
    QTest::newRow("cancelled") << int(QWebEngineDownloadRequest::UserCanceled) << "已取消";
    QTest::newRow("shutdown") << 41 << "已取消";
}

void TestDownloads::interruptionsInWords()
{
    QFETCH(int, reason);
    QFETCH(QString, text);
    QCOMPARE(::interruptReasonText(reason), text);
}

void TestDownloads::downloadCompletes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("sizeKnown");
    QTest::newRow("known length") << sizedPath << true;
    QTest::newRow("unknown length") << streamedPath << false;
}

void TestDownloads::downloadCompletes()
{
    QFETCH(QString, path);
    QFETCH(bool, sizeKnown);
    DownloadManagerWidget manager;
    saveIntoTestFolder(manager);
    QVERIFY(!manager.isVisible());

    // A local file of a few megabytes can be complete before the test looks again: the row is watched from the
    // moment it is made, still inside the announcement.
    DownloadWidget *row = nullptr;
    bool openHiddenAtFirst = false;
    QStringList textsWhileRunning;
    std::unique_ptr<QSignalSpy> finished;
    m_view->afterHandOver = [&](DownloadItem *item) {
        row = rowsOf(manager).value(0);
        if (!row)
            return;
        openHiddenAtFirst = row->m_openButton->isHidden();
        connect(item, &DownloadItem::updated, row, [&, item] {
            if (item->GetState() == 0 && item->GetReceivedBytes() > 0)
                textsWhileRunning.append(row->m_progressBar->format());
        });
        finished = std::make_unique<QSignalSpy>(row, &DownloadWidget::finished);
    };
    startDownload(manager, path);
    m_view->afterHandOver = nullptr;
    DownloadItem *item = m_view->items.constLast();
    QCOMPARE(QFileInfo(m_proposedPaths.constLast()).fileName(), QFileInfo(path).fileName());
    QVERIFY(manager.isVisible());
    QCOMPARE(manager.windowTitle(), QString("下载列表"));
    QVERIFY(manager.m_zeroItemsLabel->isHidden());
    const QList<DownloadWidget *> rows = rowsOf(manager);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.constFirst(), row);
    QCOMPARE(row->m_dstName->text(), QString("%1-%2").arg(m_saved).arg(QFileInfo(path).fileName()));
    QCOMPARE(row->m_srcUrl->text(), m_fixture->server.baseUrl().resolved(QUrl(path)).toDisplayString());
    QCOMPARE(QAccessible::queryAccessibleInterface(row->m_progressBar)->text(QAccessible::Name),
             row->m_dstName->text() + " 的下载进度");
    QVERIFY(openHiddenAtFirst);

    // The row follows the item to its end without anyone calling updateWidget.
    QTRY_COMPARE_WITH_TIMEOUT(item->GetState(), 2, loadTimeout);
    QVERIFY(!textsWhileRunning.isEmpty());
    for (const QString &text : std::as_const(textsWhileRunning))
        QVERIFY2(!text.contains("，共 0 B"), qPrintable(text));
    if (!sizeKnown)
        QVERIFY2(textsWhileRunning.constFirst().startsWith("大小未知 - "), qPrintable(textsWhileRunning.join('\n')));
    const qint64 size = fileSize(item->GetPath());
    QVERIFY(size > 1024 * 1024);
    QCOMPARE(item->GetReceivedBytes(), size);
    if (sizeKnown)
        QCOMPARE(item->GetTotalBytes(), size);
    QCOMPARE(row->m_progressBar->value(), 100);
    QVERIFY(!row->m_progressBar->isEnabled());
    QVERIFY2(row->m_progressBar->format().startsWith("已完成 - 已下载 " + ::formatBytes(size) + " - "),
             qPrintable(row->m_progressBar->format()));
    QCOMPARE(row->m_cancelButton->toolTip(), QString("从列表中移除"));

    // Finished, the row keeps the figures it ended with: a later notice does not lower the speed shown.
    const QString finalText = row->m_progressBar->format();
    QTest::qWait(50);
    emit item->updated();
    QCOMPARE(row->m_progressBar->format(), finalText);

    QCOMPARE(finished->count(), 1);
    QCOMPARE(finished->constFirst().constFirst().toString(), item->GetPath());

    // A finished row opens the file with its Open button, and the folder it was saved in from its menu.
    FolderOpener opener;
    QDesktopServices::setUrlHandler("file", &opener, "open");
    QVERIFY(row->m_openButton->isVisible());
    QTest::mouseClick(row->m_openButton, Qt::LeftButton);
    QCOMPARE(row->actions().size(), 1);
    row->actions().constFirst()->trigger();
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(opener.opened, QList<QUrl>({QUrl::fromLocalFile(item->GetPath()), QUrl::fromLocalFile(m_saveDir.path())}));
}

void TestDownloads::newestOnTopAndRemovingAll()
{
    DownloadManagerWidget manager;
    saveIntoTestFolder(manager);
    startDownload(manager, sizedPath);
    startDownload(manager, streamedPath);
    QList<DownloadWidget *> rows = rowsOf(manager);
    QCOMPARE(rows.size(), 2);
    QVERIFY(rows.at(0)->m_dstName->text().endsWith("journal-2024.csv"));
    QVERIFY(rows.at(1)->m_dstName->text().endsWith("ledger-2024.dat"));
    QTRY_VERIFY_WITH_TIMEOUT(m_view->items.constLast()->GetState() == 2, loadTimeout);

    QPointer<DownloadWidget> newest = rows.at(0);
    QTest::mouseClick(newest->m_cancelButton, Qt::LeftButton);
    QTRY_VERIFY(newest.isNull());
    QCOMPARE(rowsOf(manager).size(), 1);
    QVERIFY(manager.m_zeroItemsLabel->isHidden());

    QTRY_VERIFY_WITH_TIMEOUT(m_view->items.at(m_view->items.size() - 2)->GetState() == 2, loadTimeout);
    QTest::mouseClick(rows.at(1)->m_cancelButton, Qt::LeftButton);
    QTRY_VERIFY(rowsOf(manager).isEmpty());
    QVERIFY(!manager.m_zeroItemsLabel->isHidden());
    QCOMPARE(manager.m_zeroItemsLabel->text(), QString("没有下载"));
}

void TestDownloads::stopCancelsThenRemoves()
{
    DownloadManagerWidget manager;
    saveIntoTestFolder(manager);
    // The streamed file arrives over a good part of a second; the click comes right after the hand-over.
    bool runningAtClick = false;
    m_view->afterHandOver = [&](DownloadItem *item) {
        QTimer::singleShot(0, &manager, [&, item] {
            runningAtClick = item->IsInProgress();
            QTest::mouseClick(rowsOf(manager).constFirst()->m_cancelButton, Qt::LeftButton);
        });
    };
    startDownload(manager, streamedPath);
    m_view->afterHandOver = nullptr;
    DownloadItem *item = m_view->items.constLast();

    QTRY_COMPARE_WITH_TIMEOUT(item->GetState(), 1, loadTimeout);
    QVERIFY(runningAtClick);
    QList<DownloadWidget *> rows = rowsOf(manager);
    QCOMPARE(rows.size(), 1);
    QPointer<DownloadWidget> row = rows.constFirst();
    QVERIFY2(row->m_progressBar->format().startsWith("已取消 - "), qPrintable(row->m_progressBar->format()));
    QVERIFY(!row->m_progressBar->isEnabled());
    QCOMPARE(row->m_cancelButton->toolTip(), QString("从列表中移除"));
    QVERIFY(!row->actions().constFirst()->isEnabled());
    QVERIFY(row->m_openButton->isHidden());

    QTest::mouseClick(row->m_cancelButton, Qt::LeftButton);
    QTRY_VERIFY(row.isNull());
    QVERIFY(!manager.m_zeroItemsLabel->isHidden());
}

void TestDownloads::serverCannotChooseTheFolder_data()
{
    QTest::addColumn<QString>("serverName");
    QTest::addColumn<bool>("folderSet");
    QTest::addColumn<QString>("offeredName");
    QTest::newRow("parent folders") << "../../.bashrc" << true << "bashrc";
    QTest::newRow("absolute path") << "/etc/cron.d/evil" << true << "evil";
    QTest::newRow("absolute path, no folder set") << "/etc/cron.d/evil" << false << "evil";
    QTest::newRow("quoted hidden name") << "report \".profile\" x.txt" << true << "report .profile x.txt";
}

void TestDownloads::serverCannotChooseTheFolder()
{
    QFETCH(QString, serverName);
    QFETCH(bool, folderSet);
    QFETCH(QString, offeredName);
    DownloadManagerWidget manager;
    manager.downloadFolder = folderSet ? m_saveDir.path() : QString();
    QString offered;
    manager.chooseSavePath = [&offered](const QString &proposedPath) {
        offered = proposedPath;
        return QString(); // the user declines: nothing is written
    };
    startDownload(manager, "/downloads/named?name=" + QString::fromLatin1(QUrl::toPercentEncoding(serverName)));
    const QString folder =
        folderSet ? m_saveDir.path() : QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    QCOMPARE(offered, QDir(folder).filePath(offeredName));
}

void TestDownloads::savedAsANewPlainFileUnderACleanName_data()
{
    QTest::addColumn<QString>("chosenName"); // what the "另存为" dialog ends with
    QTest::addColumn<QString>("existing");   // what is at the saved name before: nothing, an executable, a link
    QTest::addColumn<QString>("savedName");
    QTest::newRow("dialog ends with a hidden name") << ".profile"
                                                    << ""
                                                    << "profile";
    QTest::newRow("over an executable") << "tool.sh"
                                        << "executable"
                                        << "tool.sh";
    QTest::newRow("over a link to another file") << "notes.txt"
                                                 << "link"
                                                 << "notes.txt";
    QTest::newRow("markup in the name") << "<b>粗体<img src=p.png>.txt"
                                        << ""
                                        << "<b>粗体<img src=p.png>.txt";
}

void TestDownloads::savedAsANewPlainFileUnderACleanName()
{
    QFETCH(QString, chosenName);
    QFETCH(QString, existing);
    QFETCH(QString, savedName);
    const QDir folder(m_saveDir.filePath(QTest::currentDataTag()));
    QVERIFY(folder.mkpath("."));
    const QString saved = folder.filePath(savedName);
    // The old file is also reachable under a second name, which keeps its content if it is replaced, not written.
    const QString other = folder.filePath("other");
    {
        QFile old(other);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("#!/bin/sh\necho old\n");
    }
    QVERIFY(::chmod(QFile::encodeName(other).constData(), 0755) == 0);
    if (existing == "executable")
        QVERIFY(::link(QFile::encodeName(other).constData(), QFile::encodeName(saved).constData()) == 0);
    else if (existing == "link")
        QVERIFY(QFile::link(other, saved));

    DownloadManagerWidget manager;
    manager.chooseSavePath = [&](const QString &) { return folder.filePath(chosenName); };
    startDownload(manager, "/downloads/named?name=" + QString::fromLatin1(QUrl::toPercentEncoding(savedName)));
    DownloadItem *item = m_view->items.constLast();
    QTRY_COMPARE_WITH_TIMEOUT(item->GetState(), 2, loadTimeout);

    QCOMPARE(item->GetPath(), saved);
    // Shown as written: a name with markup neither renders nor loads a picture.
    const DownloadWidget *row = rowsOf(manager).constFirst();
    QCOMPARE(row->m_dstName->text(), savedName);
    QCOMPARE(row->m_dstName->textFormat(), Qt::PlainText);
    QCOMPARE(row->m_srcUrl->textFormat(), Qt::PlainText);
    struct stat info;
    QVERIFY(::lstat(QFile::encodeName(saved).constData(), &info) == 0);
    QVERIFY(S_ISREG(info.st_mode));
    QCOMPARE(info.st_mode & 07777, 0644u);
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("named"));
    QFile kept(other);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("#!/bin/sh\necho old\n"));
    QStringList expected{"other", savedName};
    expected.sort();
    QCOMPARE(folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name), expected);
}

void TestDownloads::declinedSaveAsChangesNothing_data()
{
    QTest::addColumn<bool>("listedBefore");
    QTest::newRow("never shown") << false;
    QTest::newRow("one row, window closed") << true;
}

void TestDownloads::declinedSaveAsChangesNothing()
{
    QFETCH(bool, listedBefore);
    DownloadManagerWidget manager;
    if (listedBefore) {
        saveIntoTestFolder(manager);
        startDownload(manager, sizedPath);
        QTRY_COMPARE_WITH_TIMEOUT(m_view->items.constLast()->GetState(), 2, loadTimeout);
        manager.close();
    }
    const QList<DownloadWidget *> rowsBefore = rowsOf(manager);
    const QStringList savedBefore = QDir(m_saveDir.path()).entryList(QDir::Files);

    QString proposed;
    manager.chooseSavePath = [&](const QString &proposedPath) {
        proposed = proposedPath;
        return QString();
    };
    startDownload(manager, streamedPath);
    DownloadItem *item = m_view->items.constLast();
    QCOMPARE(QFileInfo(proposed).fileName(), QString("journal-2024.csv"));
    QCOMPARE(item->GetPath(), proposed);

    // Not accepted, the browser drops the download.
    QTRY_COMPARE_WITH_TIMEOUT(item->GetState(), 1, loadTimeout);
    QVERIFY(!manager.isVisible());
    QCOMPARE(rowsOf(manager), rowsBefore);
    QCOMPARE(manager.m_zeroItemsLabel->isHidden(), listedBefore);
    // Nothing new was saved (the partial file of a download cancelled earlier may still be going away).
    for (const QString &file : QDir(m_saveDir.path()).entryList(QDir::Files))
        QVERIFY2(savedBefore.contains(file), qPrintable(file));
}

void TestDownloads::finishedDownloadIsAnnounced_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("body"); // after the number the test folder puts in front
    QTest::newRow("plain name") << sizedPath << "ledger-2024.dat";
    // The notification service may render markup: a link or a picture of another site must stay text.
    QTest::newRow("markup in the name") << "/downloads/named?name="
                                               + QString::fromLatin1(
                                                   QUrl::toPercentEncoding("<b>粗体<img src=p.png>&.txt"))
                                        << "&lt;b&gt;粗体&lt;img src=p.png&gt;&amp;.txt";
}

// Run by the test "tst_downloads_notice" on a private session bus.
void TestDownloads::finishedDownloadIsAnnounced()
{
    QFETCH(QString, path);
    QFETCH(QString, body);
    if (qEnvironmentVariable("VERDO_TEST_SESSION_BUS") != "1")
        QSKIP("needs a private session bus (tst_downloads_notice)");
    FakeNotificationServer server;
    QVERIFY(server.start());
    DownloadManagerWidget manager;
    saveIntoTestFolder(manager);
    startDownload(manager, path);
    DownloadItem *item = m_view->items.constLast();
    QTRY_COMPARE_WITH_TIMEOUT(server.notices.size(), 1, loadTimeout);
    QCOMPARE(item->GetState(), 2);
    const FakeNotificationServer::Notice notice = server.notices.constFirst();
    QCOMPARE(notice.summary, QString("下载完成"));
    QCOMPARE(notice.body, QString("%1-%2").arg(m_saved).arg(body));
    QCOMPARE(notice.actions.value(0), QString("default"));
    // The desktop groups and silences notices per program by its desktop entry.
    QCOMPARE(notice.hints.value("desktop-entry").toString(), QString("VerdoClientAcc"));

    // A click on the notice opens the folder; a click on a notice of another program does not.
    FolderOpener opener;
    QDesktopServices::setUrlHandler("file", &opener, "open");
    server.click(40);
    server.click(41);
    QTRY_COMPARE(opener.opened, QList<QUrl>{QUrl::fromLocalFile(m_saveDir.path())});
    QTest::qWait(100);
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(opener.opened.size(), 1);
}

// No session bus here: the tray icon shows the notice, as a balloon by the icon.
void TestDownloads::withoutNotificationServiceTheTrayAnnounces()
{
    TrayHost tray;
    QVERIFY(tray.isReady());
    QPixmap picture(16, 16);
    picture.fill(Qt::darkGreen);
    QSystemTrayIcon icon{QIcon(picture)};
    icon.show();
    DownloadManagerWidget manager;
    manager.notifier.setTrayIcon(&icon);
    saveIntoTestFolder(manager);
    startDownload(manager, sizedPath);
    DownloadItem *item = m_view->items.constLast();

    QWidget *balloon = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((balloon =
                                  [] {
                                      for (QWidget *widget : QApplication::topLevelWidgets()) {
                                          if (widget->inherits("QBalloonTip") && widget->isVisible())
                                              return widget;
                                      }
                                      return static_cast<QWidget *>(nullptr);
                                  }()),
                             loadTimeout);
    QCOMPARE(item->GetState(), 2);
    QStringList texts;
    for (const QLabel *label : balloon->findChildren<QLabel *>())
        texts << label->text();
    QVERIFY2(texts.contains("下载完成"), qPrintable(texts.join('|')));
    QVERIFY2(texts.contains(QFileInfo(item->GetPath()).fileName()), qPrintable(texts.join('|')));

    FolderOpener opener;
    QDesktopServices::setUrlHandler("file", &opener, "open");
    QTest::mouseClick(balloon, Qt::LeftButton, {}, QPoint(10, 10));
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(opener.opened, QList<QUrl>{QUrl::fromLocalFile(m_saveDir.path())});
}

void TestDownloads::failedDownloadSaysWhy_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("retry"); // else the row is removed
    QTest::newRow("disk full, retried") << "disk full" << sizedPath << "磁盘空间不足" << true;
    QTest::newRow("disk full, removed") << "disk full" << sizedPath << "磁盘空间不足" << false;
    QTest::newRow("connection cut, retried") << "connection cut" << streamedPath << "网络错误" << true;
    QTest::newRow("connection cut, removed") << "connection cut" << streamedPath << "网络错误" << false;
}

void TestDownloads::failedDownloadSaysWhy()
{
    QFETCH(QString, cause);
    QFETCH(QString, path);
    QFETCH(QString, reason);
    QFETCH(bool, retry);
    const QString folder = m_saveDir.filePath(QTest::currentDataTag());
    QVERIFY(QDir().mkpath(folder));
    const QByteArray mountPoint = QFile::encodeName(folder);
    // A filesystem of 1 MiB fills up in the middle of the 3 MB download.
    const bool ownFilesystem = cause == "disk full";
    if (ownFilesystem && ::mount("tmpfs", mountPoint.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") != 0)
        QSKIP(qPrintable("cannot mount a small filesystem here: " + QString::fromLocal8Bit(std::strerror(errno))));
    const auto unmount = qScopeGuard([&] {
        if (ownFilesystem)
            ::umount2(mountPoint.constData(), MNT_DETACH);
    });
    // The engine continues a broken connection by itself a few times: every attempt is cut.
    if (!ownFilesystem)
        m_fixture->server.queueFault(path, [] {
            Fault fault = Fault::cutAfter(512 * 1024);
            fault.times = 0;
            return fault;
        }());
    const auto faultsCleared = qScopeGuard([&] { m_fixture->server.clearFaults(); });

    LogCapture log;
    DownloadManagerWidget manager;
    manager.chooseSavePath = [&](const QString &proposedPath) {
        return QDir(folder).filePath(QFileInfo(proposedPath).fileName());
    };
    startDownload(manager, path);
    DownloadItem *item = m_view->items.constLast();
    QPointer<DownloadWidget> row = rowsOf(manager).constFirst();
    const QSignalSpy finished(row, &DownloadWidget::finished);

    QTRY_VERIFY_WITH_TIMEOUT(item->CanResume(), loadTimeout);
    QCOMPARE(item->GetState(), 3);
    QVERIFY2(row->m_progressBar->format().startsWith("下载失败 - " + reason + " - 已下载 "),
             qPrintable(row->m_progressBar->format()));
    QVERIFY(!row->m_progressBar->isEnabled());
    QVERIFY(row->m_retryButton->isVisible());
    QCOMPARE(row->m_retryButton->text(), QString("重试"));
    QVERIFY(row->m_openButton->isHidden());
    QCOMPARE(row->m_cancelButton->toolTip(), QString("从列表中移除"));
    QVERIFY2(!log.linesContaining({"download interrupted: " + item->GetPath()}).isEmpty(),
             qPrintable(log.lines().join('\n')));

    if (!retry) {
        // The engine keeps what it has, to continue from there; gone with the row.
        QCOMPARE(QDir(folder).entryList({"*.download"}, QDir::Files | QDir::Hidden).size(), 1);
        QTest::mouseClick(row->m_cancelButton, Qt::LeftButton);
        QTRY_VERIFY(row.isNull());
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        return;
    }

    // Room again, or a network that works again: "重试" continues against the server.
    if (ownFilesystem)
        QCOMPARE(::mount("tmpfs", mountPoint.constData(), "tmpfs", MS_REMOUNT | MS_NOSUID | MS_NODEV, "size=16m"), 0);
    else
        m_fixture->server.clearFaults();
    const qsizetype requestsBefore = m_fixture->server.requestsTo(path).size();
    const qsizetype itemsBefore = m_view->items.size();
    QTest::mouseClick(row->m_retryButton, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(item->GetState(), 2, loadTimeout);
    QCOMPARE(m_fixture->server.requestsTo(path).size(), requestsBefore + 1);
    // The same download in the same row: no second "Save as", no second row.
    QCOMPARE(m_view->items.size(), itemsBefore);
    QCOMPARE(rowsOf(manager), QList<DownloadWidget *>{row});
    QCOMPARE(item->GetPath(), QDir(folder).filePath(QFileInfo(path).fileName()));
    QCOMPARE(fileSize(item->GetPath()), item->GetReceivedBytes());
    QVERIFY(fileSize(item->GetPath()) > 1024 * 1024);
    QVERIFY2(row->m_progressBar->format().startsWith("已完成 - "), qPrintable(row->m_progressBar->format()));
    QVERIFY(row->m_retryButton->isHidden());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QFileInfo(path).fileName()});
}

// The file came whole but something in the way kept it from its name: it stays under the name it was written
// to, for the user to find, and nothing continues or removes it.
void TestDownloads::completeFileThatCannotTakeItsPlaceIsKept()
{
    const QDir folder(m_saveDir.filePath("blocked"));
    QVERIFY(folder.mkpath("taken.txt/inside"));
    LogCapture log;
    DownloadManagerWidget manager;
    manager.chooseSavePath = [&](const QString &) { return folder.filePath("taken.txt"); };
    startDownload(manager, "/downloads/named?name=taken.txt");
    DownloadItem *item = m_view->items.constLast();
    QTRY_COMPARE_WITH_TIMEOUT(item->GetState(), 3, loadTimeout);
    const QString written = item->GetPath();
    QVERIFY(written != folder.filePath("taken.txt"));

    QPointer<DownloadWidget> row = rowsOf(manager).constFirst();
    QCOMPARE(row->m_progressBar->format(), QString("下载失败 - 无法写入文件 - 已下载 5 B"));
    QVERIFY(row->m_retryButton->isHidden());
    QVERIFY(!log.linesContaining({"download cannot replace"}).isEmpty());
    QTest::mouseClick(row->m_cancelButton, Qt::LeftButton);
    QTRY_VERIFY(row.isNull());
    QFile kept(written);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("named"));
}

QTEST_MAIN(TestDownloads)
#include "tst_downloads.moc"
