#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// Covers the browser view when it has no page to show: what happened, and one button to try again.
class PageNotice final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageNotice)
public:
    explicit PageNotice(QWidget *parent);

    void showNotice(const QString &text, const QString &action);

signals:
    void actionClicked();

private:
    QLabel *m_text;
    QPushButton *m_action;
};
