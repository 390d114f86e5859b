#include "capture/CaptureOutput.h"

#include "capture/PngEncoder.h"

#include <QBuffer>
#include <QImageWriter>
#include <QSaveFile>
#include <QThreadPool>

namespace markora {

QString defaultFileName(const QDateTime& when) {
    return QStringLiteral("Screenshot-") + when.toString(QStringLiteral("yyyy-MM-dd-HH-mm-ss")) +
           QStringLiteral(".png");
}

QByteArray encodeImage(const QImage& image, const char* format) {
    if (qstrcmp(format, "png") == 0)
        return encodePng(image, PngEffort::fast);
    QByteArray data;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::WriteOnly))
        return {};
    QImageWriter writer(&buffer, format);
    // The clipboard holds the encoding until another copy replaces it: an uncompressed TIFF
    // of a screen is as large as its pixels, an LZW one a fraction of that.
    if (qstrcmp(format, "tiff") == 0)
        writer.setCompression(1);
    if (!writer.write(image))
        return {};
    return data;
}

namespace {
// Encodes on the shared worker pool. The result outlives whoever drops the future, so
// replacing the clipboard's content never waits for an encoding still running; the pool
// finishes its work before the application object goes.
std::shared_future<QByteArray> encodeInBackground(const QImage& image, const char* format) {
    auto promise = std::make_shared<std::promise<QByteArray>>();
    std::shared_future<QByteArray> result = promise->get_future().share();
    // QImage is implicitly shared and only read here, so the worker may hold it.
    QThreadPool::globalInstance()->start(
        [promise, image, format] { promise->set_value(encodeImage(image, format)); });
    return result;
}
} // namespace

ClipboardImageData::ClipboardImageData(const QImage& image)
    : m_png(encodeInBackground(image, "png"))
    , m_tiff(encodeInBackground(image, "tiff")) {}

ClipboardImageData::~ClipboardImageData() = default;

QStringList ClipboardImageData::formats() const {
    return {QString::fromLatin1(pngType), QString::fromLatin1(tiffType)};
}

bool ClipboardImageData::hasFormat(const QString& mimeType) const {
    return mimeType == QLatin1String(pngType) || mimeType == QLatin1String(tiffType);
}

QVariant ClipboardImageData::retrieveData(const QString& mimeType, QMetaType) const {
    if (mimeType == QLatin1String(pngType)) {
        const QByteArray& data = m_png.get();
        return data.isEmpty() ? QVariant() : QVariant(data);
    }
    if (mimeType == QLatin1String(tiffType)) {
        const QByteArray& data = m_tiff.get();
        return data.isEmpty() ? QVariant() : QVariant(data);
    }
    return {};
}

void prepareEncoders() {
    QImage tiny(2, 2, QImage::Format_RGB32);
    tiny.fill(Qt::white);
    // Dropping the content drops no work: each encoding runs to its end on the pool.
    ClipboardImageData warmUp(tiny);
}

bool writePng(const QImage& image, const QString& path) {
    const QByteArray data = encodePng(image, PngEffort::compact);
    if (data.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(data);
    return file.commit();
}

} // namespace markora
