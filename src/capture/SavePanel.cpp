/*
 * Opens a file dialog for saving one PNG and returns at once. The dialog deletes itself when
 * closed. When it closes, the image is written if the user accepted a name, a failed write is
 * reported, and then the completion runs. The image and both callbacks are held in the handler's
 * captures, so the caller may drop its own copies right after the call.
 */
#include "capture/SavePanel.h"

#include "capture/CaptureOutput.h"

#include <QFileDialog>
#include <QStandardPaths>

namespace markora {

void presentSavePanel(const QImage& image, std::function<void()> completion,
                      std::function<void(const QString& path)> onWriteFailed) {
    auto* dialog = new QFileDialog(nullptr, QStringLiteral("Save Annotation"));
    // The dialog owns itself, and the connection below uses it as context, so the handler is
    // disconnected and destroyed together with it.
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
                         // Cancelling does not write anything and does not report an error, but it
                         // still reaches the completion. A failed write is reported before the
                         // completion runs.
                         if (result == QDialog::Accepted && !files.isEmpty() &&
                             !writePng(image, files.first()) && onWriteFailed)
                             onWriteFailed(files.first());
                         if (completion)
                             completion();
                     });
    dialog->open();
}

} // namespace markora
