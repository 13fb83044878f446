/*
 * Draws the sandbox's pictures in memory and returns them as PNG bytes. Avatars and menu icons
 * take their colour from a hash of the seed or function id, so the same input gives the same
 * colour on each run. QR codes are computed by libqrencode and painted module by module.
 */
#include "pictures.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QImage>
#include <QPainter>

#include <qrencode.h>

#include <memory>

namespace {

QByteArray toPng(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QColor colourFor(const QByteArray &seed)
{
    const QByteArray hash = QCryptographicHash::hash(seed, QCryptographicHash::Sha1);
    // Scales the first hash byte to a hue from 0 to 359: 128 gives 180. Saturation and brightness
    // are fixed, so white shapes stand out.
    return QColor::fromHsv(quint8(hash.at(0)) * 359 / 255, 150, 200);
}

} // namespace

namespace Pictures {

QByteArray avatarPng(const QByteArray &seed)
{
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(colourFor(seed));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 230));
    painter.drawEllipse(QRectF(20, 10, 24, 24));
    // Reaches down to 78 in a picture 64 high; the cut-off ellipse looks like shoulders below the
    // head.
    painter.drawEllipse(QRectF(8, 38, 48, 40));
    painter.end();
    return toPng(image);
}

QByteArray menuIconPng(int functionId)
{
    QImage image(30, 30, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colourFor(QByteArray::number(functionId)));
    painter.drawRoundedRect(QRectF(2, 2, 26, 26), 6, 6);
    painter.setPen(QPen(Qt::white, 2));
    // Draws one to three lines: id 5 leaves remainder 2 and gets lines at heights 10, 15 and 20.
    for (int line = 0; line <= functionId % 3; ++line)
        painter.drawLine(QPointF(8, 10 + line * 5), QPointF(22, 10 + line * 5));
    painter.end();
    return toPng(image);
}

QByteArray qrPng(const QByteArray &text)
{
    // Version 0 lets the library pick the smallest fitting size. It returns null when it cannot
    // encode the text, and the result must be freed with QRcode_free.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString(text.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), &QRcode_free);
    if (!code)
        return {};
    constexpr int scale = 4;
    constexpr int quietZone = 4; // modules of white around the code, as readers expect
    // A code 21 modules wide gives (21 + 8) * 4 = 116 pixels.
    const int size = (code->width + 2 * quietZone) * scale;
    QImage image(size, size, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // Only the lowest bit tells black from white; the other bits describe the module's
            // role.
            if (code->data[y * code->width + x] & 1)
                painter.fillRect((x + quietZone) * scale, (y + quietZone) * scale, scale, scale, Qt::black);
        }
    }
    painter.end();
    return toPng(image);
}

} // namespace Pictures
