#include "capture/CaptureOutput.h"

#include <QBuffer>
#include <QClipboard>
#include <QFileDialog>
#include <QImageWriter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThreadPool>

namespace markora {

QString defaultFileName(const QDateTime& when) {
    return QStringLiteral("Screenshot-") + when.toString(QStringLiteral("yyyy-MM-dd-HH-mm-ss")) +
           QStringLiteral(".png");
}

namespace {

// Qt's PNG writer turns the quality into zlib's level: 100 is no compression, and anything
// from 80 to 89 is level 1, zlib's fastest. A capture is written for a paste that follows at
// once, so speed matters more than a few per cent of size.
constexpr int fastPngQuality = 85;

// A capture of the screen is opaque. Written as such, the encoder skips undoing the
// premultiplication and stores three bytes a pixel instead of four; decoded, every pixel is
// the same. The view shares the image's memory.
QImage opaqueView(const QImage& image) {
    if (image.format() != QImage::Format_ARGB32_Premultiplied &&
        image.format() != QImage::Format_ARGB32)
        return image;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(row[x]) != 255)
                return image;
    }
    return QImage(image.constBits(), image.width(), image.height(), image.bytesPerLine(),
                  QImage::Format_RGB32);
}

} // namespace

QByteArray encodeImage(const QImage& image, const char* format) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    const bool png = qstrcmp(format, "png") == 0;
    if (png)
        writer.setQuality(fastPngQuality);
    if (!writer.write(png ? opaqueView(image) : image))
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

void copyToClipboard(const QImage& image, QClipboard* clipboard) {
    if (clipboard)
        clipboard->setMimeData(new ClipboardImageData(image), QClipboard::Clipboard);
}

bool writePng(const QImage& image, const QString& path) {
    const QByteArray data = encodeImage(image, "png");
    if (data.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(data);
    return file.commit();
}

void presentSavePanel(const QImage& image, std::function<void()> completion,
                      std::function<void(const QString& path)> onWriteFailed) {
    auto* dialog = new QFileDialog(nullptr, QStringLiteral("Save Annotation"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("PNG image (*.png)"));
    dialog->setDefaultSuffix(QStringLiteral("png"));
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!desktop.isEmpty())
        dialog->setDirectory(desktop);
    dialog->selectFile(defaultFileName());
    dialog->setWindowFlag(Qt::WindowStaysOnTopHint);
    QObject::connect(dialog, &QFileDialog::finished, dialog,
                     [dialog, image, completion = std::move(completion),
                      onWriteFailed = std::move(onWriteFailed)](int result) {
                         const QStringList files = dialog->selectedFiles();
                         if (result == QDialog::Accepted && !files.isEmpty() &&
                             !writePng(image, files.first()) && onWriteFailed)
                             onWriteFailed(files.first());
                         if (completion)
                             completion();
                     });
    dialog->open();
}

} // namespace markora
