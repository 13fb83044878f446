#pragma once

#include <QString>

// What a download row's progress bar shows for one reading of its item; kept apart from the widget so that
// every state and size can be checked without a running download.
struct DownloadProgress
{
    int value = 0;
    bool enabled = true;
    // A QProgressBar format: "%p" is left for the bar to fill in.
    QString format;
};

// Size with unit: "%L1 B" below 1 KiB, else KiB, MiB or GiB with two decimals, in the default locale.
QString formatBytes(double bytes);

// Why a download was interrupted, in a few words: reason as QWebEngineDownloadRequest::DownloadInterruptReason,
// whose values come in groups of ten (file, network, server, user), Chromium's newer ones included. Empty for
// no reason.
QString interruptReasonText(int reason);

// state and interruptReason as DownloadItem::GetState() and GetInterruptReason(); total is negative
// when unknown, and a total below what was received is no total either. The speed is received bytes per
// elapsed second (0 when no time has elapsed).
DownloadProgress describeProgress(int state, qint64 received, qint64 total, qint64 elapsedMs, int interruptReason);
