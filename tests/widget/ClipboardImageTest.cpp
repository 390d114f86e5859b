#include "capture/CaptureOutput.h"

#include <QApplication>
#include <QClipboard>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace markora;

namespace {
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
    copyToClipboard(image, QApplication::clipboard());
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

TEST(SavedImage, WritesAPngAndReportsAFailedWrite) {
    QTemporaryDir dir;
    const QImage image = sample();
    const QString path = dir.filePath("out.png");
    ASSERT_TRUE(writePng(image, path));
    EXPECT_EQ(QImage(path).convertToFormat(QImage::Format_ARGB32), image);
    EXPECT_FALSE(writePng(image, dir.filePath("missing-folder/out.png")));
}
