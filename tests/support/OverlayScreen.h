#pragma once

#include "XSession.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace markora::testing {

// Reading and driving the overlay on an end-to-end display.

inline const QString overlayTitle = QStringLiteral("Markora Overlay");
inline const QString toolbarTitle = QStringLiteral("Markora Toolbar");
// The two side-by-side virtual monitors the multi-monitor tests use.
inline const QRect leftMonitor(0, 0, 960, 1080);
inline const QRect rightMonitor(960, 0, 960, 1080);

// Pixels of the pen's default red inside `area`.
int redPixelCount(const QImage& screen, const QRect& area);

// The centre of the toolbar's red swatch (the second) within `band`, from which the
// toolbar's other buttons are found; none while no red shows there.
std::optional<QPoint> redSwatchCentre(const QImage& screen, const QRect& band);

// How far the toolbar is from the horizontal centre of `output`: the difference between
// its gaps to the output's left and right edges, the right end being the last pixel along
// the swatch's row that is not the desktop's colour. None while no toolbar shows.
std::optional<int> toolbarOffCentre(const QImage& screen, const QRect& band, const QRect& output,
                                    QRgb desktop);

// Ids of the shown windows whose title is `name`.
QStringList visibleWindows(XSession& session, const QString& name);

// A left-button drag through the points, as the user's hand would make it.
void drag(XSession& session, const std::vector<QPoint>& path);
void click(XSession& session, QPoint point);

// The frame of a window in root coordinates; empty when it cannot be read.
QRect windowGeometry(XSession& session, const QString& windowId);

// Presses and releases the global shortcut that switches annotating (Ctrl+Shift+A).
void toggleAnnotating(XSession& session);

// The keyboard is with one of the overlay's panels, as it is while a drawing tool is chosen.
bool overlayHasKeyboard(XSession& session);

// Waits until the screen has stopped changing (grabs in a row come out alike for a while)
// and `ready`, when given, holds for it. `screen`, when given, receives the last grab, also
// when the wait ran out.
bool waitForStillScreen(XSession& session, const std::function<bool(const QImage&)>& ready = {},
                        QImage* screen = nullptr,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Waits until annotating is up and takes input: `panels` overlay panels and the toolbar
// shown, the keyboard with the overlay when `withKeyboard`, and the screen still.
bool waitForOverlay(XSession& session, int panels, bool withKeyboard,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Waits until the log of `process` contains `text`.
bool logContains(ChildProcess& process, const QString& text,
                 std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

} // namespace markora::testing
