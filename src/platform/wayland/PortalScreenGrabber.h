#pragma once

#include "platform/ScreenGrabber.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace markora {
class Preferences;
}

namespace markora::platform {

// The part of a whole-desktop picture that shows `screen`, given where all screens lie:
// the picture may be scaled against Qt's coordinates (a desktop scale factor).
QImage cropToScreen(const QImage& desktop, const QRect& desktopGeometry, const QRect& screen);

// The object path of the request a portal call with `token` creates, for a caller with
// the bus name `uniqueName` (":1.42").
QString portalRequestPath(const QString& uniqueName, const QString& token);

// One Screenshot call to the desktop portal, waiting for its answer on the request's
// Response signal. Deletes itself once it has answered.
class PortalScreenshotRequest : public QObject {
    Q_OBJECT
public:
    // `picture` is null when the portal refused or failed; `allowed` is the user's or the
    // desktop's decision, none when the portal did not answer.
    using Answer = std::function<void(QImage picture, std::optional<bool> allowed)>;

    explicit PortalScreenshotRequest(Answer answer);
    void start();

private Q_SLOTS:
    void response(uint code, const QVariantMap& results);

private:
    void listenOn(const QString& path);
    void finish(QImage picture, std::optional<bool> allowed);

    Answer m_answer;
    QString m_path;
    QTimer m_timeout;
};

} // namespace markora::platform
