/*
 * Hands offered data straight to Qt's system clipboard; QClipboard::setMimeData takes ownership of
 * the data, and a later offer replaces it.
 */
#include "platform/ClipboardOwner.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace markora::platform {
namespace {

class DirectClipboardOwner final : public ClipboardOwner {
public:
    void offer(QMimeData* data) override {
        QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    }
};

} // namespace

std::unique_ptr<ClipboardOwner> createDirectClipboardOwner() {
    return std::make_unique<DirectClipboardOwner>();
}

} // namespace markora::platform
