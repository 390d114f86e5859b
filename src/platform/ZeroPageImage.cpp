/*
 * Builds a transparent premultiplied ARGB image whose pixels live in an anonymous private mapping,
 * so the pages start zeroed and no fill is needed; the image's cleanup callback unmaps the region
 * and frees its bookkeeping when the image data is released.
 */
#include "platform/ZeroPageImage.h"

#include <sys/mman.h>

namespace markora::platform {
namespace {

struct Mapping {
    void* address;
    std::size_t bytes;
};

void unmap(void* info) {
    const auto* mapping = static_cast<Mapping*>(info);
    munmap(mapping->address, mapping->bytes);
    delete mapping;
}

} // namespace

QImage zeroPageImage(QSize pixels, qreal dpr) {
    if (pixels.isEmpty())
        return {};
    // Four bytes a pixel with no row padding: a 100×50 picture maps 400 × 50 = 20000 bytes.
    const qsizetype bytesPerLine = qsizetype(pixels.width()) * 4;
    const std::size_t bytes = std::size_t(bytesPerLine) * std::size_t(pixels.height());
    void* address =
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    QImage image;
    if (address == MAP_FAILED) {
        image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    } else {
        image = QImage(static_cast<uchar*>(address), pixels.width(), pixels.height(), bytesPerLine,
                       QImage::Format_ARGB32_Premultiplied, &unmap, new Mapping{address, bytes});
    }
    image.setDevicePixelRatio(dpr);
    return image;
}

} // namespace markora::platform
