/*
 * Builds a white panel with an icon, a text and one button, hidden until showNotice fills it and
 * lays it over the parent. The click is only passed on as actionClicked; hiding the panel again is
 * left to the owner.
 */
#include "pagenotice.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

PageNotice::PageNotice(QWidget *parent)
    : QWidget(parent)
    , m_text(new QLabel(this))
    , m_action(new QPushButton(this))
{
    setObjectName(QStringLiteral("pageNotice"));
    // A plain QWidget subclass paints a style sheet's background only with this attribute; without
    // it the page would show through.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#pageNotice{background:white;}"));
    auto *icon = new QLabel(this);
    icon->setPixmap(QPixmap(QStringLiteral(":dialog-error.png")));
    icon->setAlignment(Qt::AlignCenter);
    m_text->setObjectName(QStringLiteral("labelPageNotice"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setStyleSheet(QStringLiteral("font-size:16px;color:rgba(0,0,0,0.65);"));
    m_action->setObjectName(QStringLiteral("btnPageNotice"));
    m_action->setCursor(Qt::PointingHandCursor);
    m_action->setFixedSize(120, 36);
    connect(m_action, &QPushButton::clicked, this, &PageNotice::actionClicked);

    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(icon);
    layout->addWidget(m_text);
    layout->addSpacing(12);
    layout->addWidget(m_action, 0, Qt::AlignHCenter);
    layout->addStretch();
    hide();
}

void PageNotice::showNotice(const QString &text, const QString &action)
{
    m_text->setText(text);
    m_action->setText(action);
    // Needs a parent widget. The size is taken at this moment only, so later resizes of the parent
    // must be followed from outside.
    setGeometry(parentWidget()->rect());
    show();
    raise();
}
