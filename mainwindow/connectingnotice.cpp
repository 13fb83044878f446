/*
 * Lays out a centred text with a retry button and passes the button's click on as a signal.
 */
#include "connectingnotice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

ConnectingNotice::ConnectingNotice(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("connectingPanel"));
    auto *layout = new QHBoxLayout(this);
    auto *text = new QLabel(QStringLiteral("正在连接服务器…"), this);
    text->setObjectName(QStringLiteral("labelConnecting"));
    auto *retry = new QPushButton(QStringLiteral("重试"), this);
    retry->setObjectName(QStringLiteral("btnRetryConnect"));
    retry->setAutoDefault(false);
    layout->addStretch();
    layout->addWidget(text);
    layout->addWidget(retry);
    layout->addStretch();
    connect(retry, &QPushButton::clicked, this, &ConnectingNotice::retryClicked);
    // An explicit hide keeps the strip out of sight when its parent is shown, until show() is
    // called on it.
    hide();
}
