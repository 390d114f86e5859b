#pragma once

#include <QImage>
#include <QString>

#include <functional>

namespace markora {

// Shows a non-blocking "Save Annotation" dialog for a PNG in the Desktop folder under the
// default name. `completion` runs once it closes, whatever the outcome; `onWriteFailed`
// runs first when the user confirmed a file that could not be written.
void presentSavePanel(const QImage& image, std::function<void()> completion,
                      std::function<void(const QString& path)> onWriteFailed = {});

} // namespace markora
