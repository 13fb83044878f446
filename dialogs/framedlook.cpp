/*
 * Gives a pop-up its style sheet from the program's resources and its frame a shadow.
 */
#include "framedlook.h"

#include <QFile>
#include <QGraphicsDropShadowEffect>
#include <QWidget>

namespace FramedLook {

void applyStyleSheet(QWidget *widget)
{
    QFile style(QStringLiteral(":/Resource/qss/mystyle.css"));
    if (!style.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = style.readAll();
    // Without a NUL this is -1 and the whole file is used.
    const qsizetype end = bytes.indexOf('\0');
    const QString text = QString::fromUtf8(end < 0 ? bytes : bytes.left(end));
    if (!text.isEmpty())
        widget->setStyleSheet(text);
}

void addDropShadow(QWidget *frame)
{
    // setGraphicsEffect() takes ownership of the effect and deletes one set earlier.
    auto *shadow = new QGraphicsDropShadowEffect(frame);
    shadow->setOffset(0, 0);
    shadow->setColor(QColor(173, 187, 200));
    shadow->setBlurRadius(12);
    frame->setGraphicsEffect(shadow);
}

} // namespace FramedLook
