#pragma once

#include <QDateTime>
#include <QImage>
#include <QMimeData>
#include <QString>

#include <functional>
#include <future>
#include <memory>

class QWidget;

namespace markora {

// Why a capture produced no image.
enum class CaptureError { captureFailed, permissionDenied, noMatchingDisplay, encodingFailed };

// "Screenshot-yyyy-MM-dd-HH-mm-ss.png" for the given local time.
QString defaultFileName(const QDateTime& when = QDateTime::currentDateTime());

// The image in a file format Qt knows ("png", "tiff"); PNG is written the fast way, for the
// clipboard. Empty when encoding failed.
QByteArray encodeImage(const QImage& image, const char* format);

// Clipboard content offering the same image as PNG and TIFF. Both encodings start on
// worker threads at once, so putting an image on the clipboard, or replacing it, costs the
// main thread next to nothing; a paster that asks before an encoding is done waits for it.
class ClipboardImageData : public QMimeData {
    Q_OBJECT
public:
    explicit ClipboardImageData(const QImage& image);
    ~ClipboardImageData() override;

    static constexpr const char* pngType = "image/png";
    static constexpr const char* tiffType = "image/tiff";

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    std::shared_future<QByteArray> m_png;
    std::shared_future<QByteArray> m_tiff;
};

// Starts the clipboard's encoders once on a tiny image, in the background: the worker
// threads, the image plugins and the compressors' tables are then ready for the first copy.
void prepareEncoders();

// Writes the image as a compact PNG; false when encoding or writing failed.
bool writePng(const QImage& image, const QString& path);

} // namespace markora
