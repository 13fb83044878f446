/*
 * Turns one reading of a download into a bar value, an enabled flag and a text. describeProgress()
 * first works out speed and percentage, then picks the text by state; it asks
 * interruptReasonText() only for states other than 0, 1 and 2. The functions keep nothing between
 * calls, so a row can call them on every update.
 */
#include "downloadprogress.h"

#include <QCoreApplication>
#include <QWebEngineDownloadRequest>

#include <cmath>

QString formatBytes(double bytes)
{
    constexpr double kib = 1024.0;
    constexpr double mib = kib * 1024.0;
    constexpr double gib = mib * 1024.0;
    // The unit is chosen before rounding: 1536 gives 1.50 KiB, while 1048575 is still below one
    // MiB and rounds up to 1024.00 KiB.
    if (bytes < kib)
        return QCoreApplication::translate("DownloadWidget", "%L1 B").arg(bytes);
    if (bytes < mib)
        return QCoreApplication::translate("DownloadWidget", "%L1 KiB").arg(bytes / kib, 0, 'f', 2);
    if (bytes < gib)
        return QCoreApplication::translate("DownloadWidget", "%L1 MiB").arg(bytes / mib, 0, 'f', 2);
    return QCoreApplication::translate("DownloadWidget", "%L1 GiB").arg(bytes / gib, 0, 'f', 2);
}

QString interruptReasonText(int reason)
{
    if (reason == QWebEngineDownloadRequest::NoReason)
        return QString();
    // The two exact reasons must come before the range tests, because the file group's test below
    // would swallow them. Each range test relies on the earlier ones having taken the smaller
    // values.
    if (reason == QWebEngineDownloadRequest::FileNoSpace)
        return QCoreApplication::translate("DownloadWidget", "磁盘空间不足");
    if (reason == QWebEngineDownloadRequest::FileAccessDenied)
        return QCoreApplication::translate("DownloadWidget", "没有写入权限");
    if (reason < QWebEngineDownloadRequest::NetworkFailed)
        return QCoreApplication::translate("DownloadWidget", "无法写入文件");
    if (reason < QWebEngineDownloadRequest::ServerFailed)
        return QCoreApplication::translate("DownloadWidget", "网络错误");
    if (reason < QWebEngineDownloadRequest::UserCanceled)
        return QCoreApplication::translate("DownloadWidget", "服务器错误");
    // The user's cancel, the program's shutdown, a crash.
    return QCoreApplication::translate("DownloadWidget", "已取消");
}

DownloadProgress describeProgress(int state, qint64 received, qint64 total, qint64 elapsedMs, int interruptReason)
{
    const double receivedBytes = double(received);
    // An average over the whole time, not the current rate: 3000 bytes in 1500 ms give 2000 bytes
    // per second.
    const double speed = elapsedMs > 0 ? receivedBytes / double(elapsedMs) * 1000.0 : 0.0;
    // Chromium reports a size it does not know as 0 while the bytes come in.
    const bool totalKnown = total >= 0 && total >= received;
    // A total of 0 with nothing received counts as known, so the second test prevents 0/0.
    // Rounding is to the nearest: 2 of 3 bytes give 67, and 995 of 1000 already give 100.
    const int percent = totalKnown && total > 0 ? int(std::lround(receivedBytes * 100.0 / double(total))) : 0;
    switch (state) {
    case 0:
        if (totalKnown) {
            return DownloadProgress{
                percent, true,
                QCoreApplication::translate("DownloadWidget", "%p% - 已下载 %1，共 %2 - %3/s")
                    .arg(formatBytes(receivedBytes), formatBytes(double(total)), formatBytes(speed))};
        }
        // The text has no "%p" here, since a percentage of an unknown size would mean nothing.
        return DownloadProgress{0, true,
                                QCoreApplication::translate("DownloadWidget", "大小未知 - 已下载 %1 - %2/s")
                                    .arg(formatBytes(receivedBytes), formatBytes(speed))};
    case 1:
        return DownloadProgress{0, false,
                                QCoreApplication::translate("DownloadWidget", "已取消 - 已下载 %1 - %2/s")
                                    .arg(formatBytes(receivedBytes), formatBytes(speed))};
    case 2:
        // Set to 100 outright, so a download whose size was never known also ends with a full bar.
        return DownloadProgress{100, false,
                                QCoreApplication::translate("DownloadWidget", "已完成 - 已下载 %1 - %2/s")
                                    .arg(formatBytes(receivedBytes), formatBytes(speed))};
    default:
        break;
    }
    const QString reason = interruptReasonText(interruptReason);
    const QString done = formatBytes(receivedBytes);
    // The percentage is kept, so the bar of an interrupted download stays where it stopped.
    return DownloadProgress{
        percent, false,
        reason.isEmpty()
            ? QCoreApplication::translate("DownloadWidget", "下载失败 - 已下载 %1").arg(done)
            : QCoreApplication::translate("DownloadWidget", "下载失败 - %1 - 已下载 %2").arg(reason, done)};
}
