#pragma once

#include <QWidget>

// The strip over the page while the session's requests fail: that the client is connecting, and a button to
// try again at once.
class ConnectingNotice final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConnectingNotice)
public:
    explicit ConnectingNotice(QWidget *parent);

signals:
    void retryClicked();
};
