#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

// The find-in-page strip over the page (the page makes room for it): the text, the match count, previous,
// next and close. Typing and Enter find the next match, Shift+Enter the previous one, Esc closes the bar.
class FindBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FindBar)
public:
    explicit FindBar(QWidget *parent);

    // Shows the bar with its text selected, ready to type over.
    void open();
    void showResult(int activeMatch, int numberOfMatches);

signals:
    // An empty text clears the highlighting.
    void findRequested(const QString &text, bool backward);
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void close();

    QLineEdit *m_text;
    QLabel *m_count;
};
