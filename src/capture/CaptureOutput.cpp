#include "capture/CaptureOutput.h"

#include <QBuffer>
#include <QClipboard>
#include <QFileDialog>
#include <QImageWriter>
#include <QSaveFile>
#include <QStandardPaths>

#include <thread>

namespace markora {

QString defaultFileName(const QDateTime& when) {
    return QStringLiteral("Screenshot-") + when.toString(QStringLiteral("yyyy-MM-dd-HH-mm-ss")) +
           QStringLiteral(".png");
}

QByteArray encodeImage(const QImage& image, const char* format) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        return {};
    return data;
}

ClipboardImageData::ClipboardImageData(const QImage& image) {
    // QImage is implicitly shared and read-only here, so both workers may read it.
    m_png = std::async(std::launch::async, [image] { return encodeImage(image, "png"); }).share();
    m_tiff = std::async(std::launch::async, [image] { return encodeImage(image, "tiff"); }).share();
}

ClipboardImageData::~ClipboardImageData() {
    // No encoding may outlive the clipboard content it belongs to.
    if (m_png.valid())
        m_png.wait();
    if (m_tiff.valid())
        m_tiff.wait();
}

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
