/*
 * Checks the encoders behind copying and saving captures: ClipboardImageData's PNG and TIFF
 * offers, encodeImage, encodePng at both efforts, and writePng to a file. Each test decodes the
 * output with QImage::fromData and compares it in ARGB32 with the source, so any change of a pixel
 * or of alpha during encoding shows as a mismatch. Images cover opaque, half-transparent and fully
 * transparent pixels and several pixel formats.
 */
#include "capture/CaptureOutput.h"
#include "capture/PngEncoder.h"

#include <QApplication>
#include <QClipboard>
#include <QPainter>
#include <QPen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace markora;

namespace {
// Transparent background with an opaque red and a half-transparent blue rectangle, so alpha 0, 255
// and 128 all occur.
QImage sample() {
    QImage image(64, 48, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(8, 8, 20, 10, QColor(255, 59, 48));
    painter.fillRect(30, 20, 20, 20, QColor(0, 122, 255, 128));
    return image;
}
} // namespace

TEST(ClipboardImage, OffersTheSameImageAsPngAndTiff) {
    const QImage image = sample();
    // The clipboard takes ownership of the QMimeData passed to setMimeData.
    QApplication::clipboard()->setMimeData(new ClipboardImageData(image));
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat("image/png"));
    EXPECT_TRUE(data->hasFormat("image/tiff"));
    for (const char* type : {"image/png", "image/tiff"}) {
        const QImage decoded = QImage::fromData(data->data(QString::fromLatin1(type)));
        ASSERT_FALSE(decoded.isNull()) << type;
        EXPECT_EQ(decoded.convertToFormat(QImage::Format_ARGB32), image) << type;
    }
}

// A capture is opaque premultiplied ARGB: it is written in the fast way, and both encodings
// decode to the very same pixels, translucent images included.
TEST(ClipboardImage, OpaqueAndTranslucentCapturesDecodeToTheSamePixels) {
    // The gradient covers every pixel and the translucent line is blended onto it, so the whole
    // picture stays opaque.
    QImage opaque(300, 200, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&opaque);
    QLinearGradient gradient(0, 0, 300, 200);
    gradient.setColorAt(0, QColor(30, 60, 90));
    gradient.setColorAt(1, QColor(220, 200, 180));
    painter.fillRect(opaque.rect(), gradient);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(255, 204, 0, 115), 18));
    painter.drawLine(10, 10, 290, 150);
    painter.end();
    QImage translucent = opaque.copy();
    // One translucent pixel, written already premultiplied as the format requires.
    translucent.setPixel(5, 5, qPremultiply(qRgba(200, 100, 50, 128)));

    for (const QImage& image : {opaque, translucent}) {
        const QImage expected = image.convertToFormat(QImage::Format_ARGB32);
        for (const char* format : {"png", "tiff"}) {
            const QImage decoded = QImage::fromData(encodeImage(image, format));
            ASSERT_FALSE(decoded.isNull()) << format;
            EXPECT_EQ(decoded.convertToFormat(QImage::Format_ARGB32), expected) << format;
        }
    }
    // An all-opaque picture is written without an alpha channel.
    EXPECT_FALSE(QImage::fromData(encodeImage(opaque, "png")).hasAlphaChannel())
        << "opaque pictures are stored without alpha";
}

// The clipboard keeps its encodings until the next copy: a screen's TIFF must not be as
// large as its pixels.
TEST(ClipboardImage, AScreensTiffIsCompressedWithoutLosingAPixel) {
    QImage screen(640, 400, QImage::Format_ARGB32_Premultiplied);
    screen.fill(QColor(246, 245, 244));
    QPainter painter(&screen);
    painter.fillRect(0, 0, 640, 32, QColor(48, 48, 48));
    painter.fillRect(40, 60, 300, 200, Qt::white);
    painter.setPen(Qt::black);
    for (int line = 0; line < 8; ++line)
        painter.drawText(50, 90 + line * 20, QStringLiteral("Quarterly figures, line %1").arg(line));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(230, 30, 40), 4));
    painter.drawLine(100, 300, 600, 120);
    painter.end();

    const QByteArray tiff = encodeImage(screen, "tiff");
    // Raw pixels are 640 × 400 × 4 = 1,024,000 bytes, so the TIFF must be under 256,000 bytes.
    EXPECT_LT(tiff.size(), screen.sizeInBytes() / 4);
    EXPECT_EQ(QImage::fromData(tiff).convertToFormat(QImage::Format_ARGB32),
              screen.convertToFormat(QImage::Format_ARGB32));
}

// Whatever the picture's pixel format, both ways of writing a PNG decode to its pixels.
TEST(PngEncoding, EveryPixelFormatDecodesToTheSamePixels) {
    QImage source(37, 23, QImage::Format_ARGB32); // an odd width: rows are not word multiples
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixel(x, y, qRgba(x * 7, y * 11, (x * y) % 256, x < 30 ? 255 : 40 + y));
    // Only the opaque 30 columns go into formats that drop alpha, so their round trip can still
    // match exactly.
    const QImage opaque = source.copy(0, 0, 30, 23);
    const std::vector<QImage> images{
        source.convertToFormat(QImage::Format_ARGB32_Premultiplied),
        opaque.convertToFormat(QImage::Format_RGB32),
        opaque.convertToFormat(QImage::Format_RGB888),
        opaque.convertToFormat(QImage::Format_Grayscale8),
        source.convertToFormat(QImage::Format_RGBA8888),
    };
    for (const QImage& image : images)
        for (PngEffort effort : {PngEffort::fast, PngEffort::compact}) {
            const QImage decoded = QImage::fromData(encodePng(image, effort));
            ASSERT_FALSE(decoded.isNull()) << image.format();
            EXPECT_EQ(decoded.convertToFormat(QImage::Format_ARGB32),
                      image.convertToFormat(QImage::Format_ARGB32))
                << "format " << image.format() << ", effort " << int(effort);
        }
    // A null image encodes to an empty byte array.
    EXPECT_TRUE(encodePng(QImage(), PngEffort::fast).isEmpty());
}

TEST(SavedImage, WritesAPngAndReportsAFailedWrite) {
    QTemporaryDir dir;
    const QImage image = sample();
    const QString path = dir.filePath("out.png");
    ASSERT_TRUE(writePng(image, path));
    EXPECT_EQ(QImage(path).convertToFormat(QImage::Format_ARGB32), image);
    // writePng does not create the missing folder, so this write returns false.
    EXPECT_FALSE(writePng(image, dir.filePath("missing-folder/out.png")));
}
