#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>

namespace markora::platform {

// Reads outputs through the wlr-screencopy protocol on a connection of its own, so that
// its round trips never wait behind Qt's event handling. One shared-memory frame per
// output; outputs are found by the names the compositor gives them (QScreen::name()).
class WlrScreenCopy {
public:
    // Connects to the compositor called `display` (null: WAYLAND_DISPLAY's); null when it
    // offers no screencopy (or no shared memory).
    static std::unique_ptr<WlrScreenCopy> connect(const char* display = nullptr);
    ~WlrScreenCopy();
    WlrScreenCopy(const WlrScreenCopy&) = delete;
    WlrScreenCopy& operator=(const WlrScreenCopy&) = delete;

    // The outputs' names, as the compositor last told them.
    QStringList outputNames() const;

    struct Frame {
        QImage image;  // upright, in the output's pixels; null on failure
        QString error; // why, when the image is null
    };
    // One frame of the output called `outputName`; `logicalSize` is the output's size in
    // Qt's coordinates and sets the image's device pixel ratio.
    Frame capture(const QString& outputName, QSize logicalSize);

    struct Output;
    struct State;

private:
    explicit WlrScreenCopy(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

} // namespace markora::platform
