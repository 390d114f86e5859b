#include "capture/PngEncoder.h"

#include <png.h>
#include <zlib.h>

#include <bit>
#include <csetjmp>
#include <vector>

namespace markora {
namespace {

bool isOpaque(const QImage& image) {
    if (!image.hasAlphaChannel())
        return true;
    if (image.format() != QImage::Format_ARGB32_Premultiplied &&
        image.format() != QImage::Format_ARGB32)
        return false;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(row[x]) != 255)
                return false;
    }
    return true;
}

// The rows as libpng gets them, and the transformations that turn them into PNG's order.
struct Rows {
    QImage image; // shares the caller's pixels where no conversion was needed
    int colorType = PNG_COLOR_TYPE_RGB;
    bool bgr = false;    // bytes are B, G, R in memory
    bool filler = false; // a fourth, ignored byte follows every pixel
};

Rows prepare(const QImage& image) {
    Rows rows;
    if (!isOpaque(image)) {
        rows.image = image.convertToFormat(QImage::Format_RGBA8888);
        rows.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        return rows;
    }
    const bool fourBytesBgrx = image.format() == QImage::Format_RGB32 ||
                               image.format() == QImage::Format_ARGB32 ||
                               image.format() == QImage::Format_ARGB32_Premultiplied;
    if (fourBytesBgrx && std::endian::native == std::endian::little) {
        // 0xffRRGGBB words lie in memory as B, G, R, 0xff; with every alpha at 255 the
        // premultiplied values are the straight ones, so the rows go in as they are.
        rows.image = image;
        rows.bgr = true;
        rows.filler = true;
    } else {
        rows.image = image.convertToFormat(QImage::Format_RGB888);
    }
    return rows;
}

void appendToBuffer(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<QByteArray*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), qsizetype(length));
}

void noFlush(png_structp) {}

// Everything that touches libpng, which reports errors by longjmp: no object with a
// destructor lives in this frame.
bool writeRows(png_structp png, png_infop info, const Rows& rows, PngEffort effort,
               png_bytep* rowPointers, QByteArray* out) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, out, appendToBuffer, noFlush);
    png_set_IHDR(png, info, png_uint_32(rows.image.width()), png_uint_32(rows.image.height()), 8,
                 rows.colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (effort == PngEffort::fast) {
        // Screen content is mostly flat runs and repeated rows: the "up" filter turns both
        // into runs of zeros, which zlib's run-length mode packs at little cost.
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
        png_set_compression_level(png, 1);
        png_set_compression_strategy(png, Z_RLE);
    } else {
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
        png_set_compression_level(png, Z_DEFAULT_COMPRESSION);
    }
    png_write_info(png, info);
    if (rows.bgr)
        png_set_bgr(png);
    if (rows.filler)
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_write_image(png, rowPointers);
    png_write_end(png, info);
    return true;
}

} // namespace

QByteArray encodePng(const QImage& image, PngEffort effort) {
    if (image.isNull())
        return {};
    const Rows rows = prepare(image);
    if (rows.image.isNull())
        return {};
    std::vector<png_bytep> rowPointers(size_t(rows.image.height()));
    for (int y = 0; y < rows.image.height(); ++y)
        rowPointers[size_t(y)] = const_cast<png_bytep>(rows.image.constScanLine(y));

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return {};
    png_infop info = png_create_info_struct(png);
    QByteArray out;
    // A compressed screen is rarely more than a fifth of its raw size.
    out.reserve(qsizetype(rows.image.width()) * rows.image.height() * 3 / 5);
    const bool written = info && writeRows(png, info, rows, effort, rowPointers.data(), &out);
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return written ? out : QByteArray();
}

} // namespace markora
