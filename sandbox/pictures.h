#pragma once

#include <QByteArray>

// Small real PNG pictures the sandbox draws itself.
namespace Pictures {

// A head-and-shoulders avatar whose colours follow the seed.
QByteArray avatarPng(const QByteArray &seed);
// A 30 x 30 menu icon, different for each function id.
QByteArray menuIconPng(int functionId);
// A QR code (libqrencode) that encodes the text; empty when the text cannot be encoded.
QByteArray qrPng(const QByteArray &text);

} // namespace Pictures
