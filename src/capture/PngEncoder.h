#pragma once

#include <QByteArray>
#include <QImage>

namespace markora {

// How hard the PNG writer works at making the file small.
enum class PngEffort {
    // For a paste that follows at once: a cheap row filter and zlib's fastest matching.
    fast,
    // For a file that is kept: every row filter is tried and zlib works at its usual level.
    compact,
};

// Writes the image as a standard 8-bit PNG: an opaque picture without alpha, any other one
// with straight (not premultiplied) alpha, so that it decodes to the same pixels. Empty when
// the image is null or the encoder failed.
QByteArray encodePng(const QImage& image, PngEffort effort);

} // namespace markora
