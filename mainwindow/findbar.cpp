/*
 * Turns typing, buttons and keys into one signal, findRequested(), which carries the text and the
 * direction. The bar does no searching itself: whoever handles the signal reports back through
 * showResult(), which only writes the count. The bar starts hidden; open() shows it and close()
 * hides it, and the text in the field outlives both, so a search can be picked up again.
 */
#include "findbar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

namespace {

// The buttons show only an icon, so the text serves as both tooltip and accessible name. The
// parent owns the button.
QToolButton *toolButton(QWidget *parent, const QString &objectName, const QString &text, const QIcon &icon)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(icon);
    button->setToolTip(text);
    button->setAccessibleName(text);
    button->setAutoRaise(true);
    return button;
}

} // namespace

FindBar::FindBar(QWidget *parent)
    : QWidget(parent)
    , m_text(new QLineEdit(this))
    , m_count(new QLabel(this))
{
    setObjectName(QStringLiteral("findBar"));
    // A QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    // A strip of its own between the title strip and the page, as browsers have it.
    setStyleSheet(QStringLiteral("#findBar { background: palette(window); border-bottom: 1px solid palette(mid); }"
                                 "#findText { background: palette(base); border: 1px solid palette(mid);"
                                 " border-radius: 3px; padding: 2px 4px; }"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_text->setObjectName(QStringLiteral("findText"));
    m_text->setPlaceholderText(QStringLiteral("在页面中查找"));
    m_text->setAccessibleName(QStringLiteral("查找内容"));
    // Has to come before the findChild() below: the line edit creates its clear button only when
    // this is turned on.
    m_text->setClearButtonEnabled(true);
    // Qt's clear button is an unnamed tool button inside the field: a screen reader says what it does.
    if (auto *clear = m_text->findChild<QToolButton *>())
        clear->setAccessibleName(QStringLiteral("清除"));
    m_text->setFixedWidth(m_text->fontMetrics().horizontalAdvance(QStringLiteral("在页面中查找")) * 3);
    m_count->setObjectName(QStringLiteral("findCount"));
    // Room for three digits on each side keeps the field and buttons from shifting as the count
    // changes.
    m_count->setMinimumWidth(m_count->fontMetrics().horizontalAdvance(QStringLiteral("999/999")));

    QStyle *look = style();
    auto *previous = toolButton(this, QStringLiteral("findPrevious"), QStringLiteral("上一个"),
                                look->standardIcon(QStyle::SP_ArrowUp));
    auto *next = toolButton(this, QStringLiteral("findNext"), QStringLiteral("下一个"),
                            look->standardIcon(QStyle::SP_ArrowDown));
    auto *closeButton = toolButton(this, QStringLiteral("findClose"), QStringLiteral("关闭查找"),
                                   look->standardIcon(QStyle::SP_TitleBarCloseButton));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 4, 4);
    layout->setSpacing(2);
    layout->addStretch();
    layout->addWidget(m_text);
    layout->addWidget(m_count);
    layout->addWidget(previous);
    layout->addWidget(next);
    layout->addWidget(closeButton);

    // Emptying the field also lands here, so the clear button needs no handler of its own.
    connect(m_text, &QLineEdit::textChanged, this, [this](const QString &text) { emit findRequested(text, false); });
    connect(previous, &QToolButton::clicked, this, [this] { emit findRequested(m_text->text(), true); });
    connect(next, &QToolButton::clicked, this, [this] { emit findRequested(m_text->text(), false); });
    connect(closeButton, &QToolButton::clicked, this, &FindBar::close);

    m_text->installEventFilter(this);
    hide();
}

void FindBar::open()
{
    show();
    m_text->setFocus(Qt::ShortcutFocusReason);
    m_text->selectAll();
    // Showing the bar again does not change the text, so textChanged stays silent and the search
    // for the kept text has to be asked for here.
    if (!m_text->text().isEmpty())
        emit findRequested(m_text->text(), false);
}

void FindBar::showResult(int activeMatch, int numberOfMatches)
{
    // Checked before the number of matches, so that an empty field shows nothing instead of "无匹配".
    // Otherwise match 2 of 5 reads "2/5".
    if (m_text->text().isEmpty())
        m_count->clear();
    else if (numberOfMatches == 0)
        m_count->setText(QStringLiteral("无匹配"));
    else
        m_count->setText(QStringLiteral("%1/%2").arg(activeMatch).arg(numberOfMatches));
}

void FindBar::close()
{
    hide();
    m_count->clear();
    // The empty request goes out while the field keeps its text; clearing the field instead would
    // lose what the next open() selects.
    emit findRequested(QString(), false);
    emit closed();
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    // Taken before the line edit: it would pass Enter on to the window's default button, and Esc to the window.
    if (watched == m_text && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Shift held makes the second argument true, which means backward.
            emit findRequested(m_text->text(), key->modifiers() & Qt::ShiftModifier);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
