/*
 * Helpers for end-to-end tests that drive the X display through xdotool, run by XSession, and read
 * grabbed screen frames. Red pixels locate the toolbar's swatch, and from it the toolbar's offset
 * from an output's centre. Waits poll through XSession::waitUntil, and waitForOverlay checks
 * windows first, then waits for a still screen, each with the full timeout.
 */
#include "OverlayScreen.h"

#include "ToolbarLayout.h"

#include <QRegularExpression>

namespace markora::testing {

// Counts pixels with red above 200, green below 120 and blue below 110, so (230, 40, 40) counts
// and (230, 150, 40) does not. Parts of `area` off the screen are clipped away first.
int redPixelCount(const QImage& screen, const QRect& area) {
    int count = 0;
    const QRect clipped = area.intersected(screen.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            const QRgb pixel = screen.pixel(x, y);
            if (qRed(pixel) > 200 && qGreen(pixel) < 120 && qBlue(pixel) < 110)
                ++count;
        }
    return count;
}

QStringList visibleWindows(XSession& session, const QString& name) {
    QByteArray out;
    // xdotool reads the name as a regular expression, and the anchors make only whole titles
    // match.
    session.run(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                 QStringLiteral("--name"), QLatin1Char('^') + name + QLatin1Char('$')},
                &out);
    return QString::fromLatin1(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void drag(XSession& session, const std::vector<QPoint>& path) {
    QStringList args;
    // Moves spaced as a hand makes them, so that each arrives as a motion of its own;
    // callers wait for the drag's effect, never for this.
    const auto move = [&args](QPoint p) {
        args << QStringLiteral("mousemove") << QString::number(p.x()) << QString::number(p.y())
             << QStringLiteral("sleep") << QStringLiteral("0.03");
    };
    // `path` needs at least one point, and the button goes down once the pointer rests there.
    move(path.front());
    args << QStringLiteral("mousedown") << QStringLiteral("1");
    for (std::size_t i = 1; i < path.size(); ++i)
        move(path[i]);
    args << QStringLiteral("mouseup") << QStringLiteral("1");
    session.xdotool(args);
}

void click(XSession& session, QPoint point) {
    // The pointer rests on its target before the click, as a hand's does; callers wait for
    // the click's effect, never for this.
    session.xdotool({QStringLiteral("mousemove"), QString::number(point.x()),
                     QString::number(point.y()), QStringLiteral("sleep"), QStringLiteral("0.05"),
                     QStringLiteral("click"), QStringLiteral("1")});
}

bool logContains(ChildProcess& process, const QString& text, std::chrono::milliseconds timeout) {
    return XSession::waitUntil([&] { return process.log().contains(text); }, timeout);
}

QRect windowGeometry(XSession& session, const QString& windowId) {
    QByteArray out;
    if (session.run(QStringLiteral("xdotool"),
                    {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), windowId},
                    &out) != 0)
        return {};
    const QString text = QString::fromLatin1(out);
    // --shell prints lines such as WIDTH=800, and a key missing from them captures nothing and
    // reads as 0.
    const auto value = [&](const char* key) {
        const QRegularExpression pattern(QStringLiteral("%1=(-?\\d+)").arg(QLatin1String(key)));
        return pattern.match(text).captured(1).toInt();
    };
    return {value("X"), value("Y"), value("WIDTH"), value("HEIGHT")};
}

bool overlayHasKeyboard(XSession& session) {
    QByteArray focused;
    session.run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}, &focused);
    return visibleWindows(session, overlayTitle).contains(QString::fromLatin1(focused.trimmed()));
}

bool waitForStillScreen(XSession& session, const std::function<bool(const QImage&)>& ready,
                        QImage* screen, std::chrono::milliseconds timeout) {
    // Unchanged for this long, across several grabs, the screen holds whatever frame the
    // application or the compositor still owed it.
    constexpr auto quiet = std::chrono::milliseconds(300);
    QImage last;
    auto unchangedSince = std::chrono::steady_clock::now();
    const bool still = XSession::waitUntil(
        [&] {
            QImage grab = session.grabScreen();
            const auto now = std::chrono::steady_clock::now();
            // A null grab or one that differs restarts the quiet period, and the first grab always
            // differs from the empty `last`. Success therefore needs at least two alike grabs
            // spanning 300 ms, and `ready` is consulted only after that.
            if (grab.isNull() || grab != last) {
                last = std::move(grab);
                unchangedSince = now;
                return false;
            }
            return now - unchangedSince >= quiet && (!ready || ready(last));
        },
        timeout, std::chrono::milliseconds(0));
    if (screen)
        *screen = last;
    return still;
}

bool waitForOverlay(XSession& session, int panels, bool withKeyboard,
                    std::chrono::milliseconds timeout) {
    return XSession::waitUntil(
               [&] {
                   // The windows are counted again on each poll, and the screen wait runs only
                   // once they match, so the whole call can take up to twice `timeout`.
                   return visibleWindows(session, overlayTitle).size() == panels &&
                          visibleWindows(session, toolbarTitle).size() == 1 &&
                          (!withKeyboard || overlayHasKeyboard(session));
               },
               timeout) &&
           waitForStillScreen(session, {}, nullptr, timeout);
}

void toggleAnnotating(XSession& session) {
    session.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+a")});
}

std::optional<QPoint> redSwatchCentre(const QImage& screen, const QRect& band) {
    QRect found;
    // Every red pixel of `band` is folded into one bounding box, and its centre is returned. Red
    // at x 100 to 119 and y 10 to 29 gives QRect(100, 10, 20, 20) with centre (109, 19).
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x)
            if (redPixelCount(screen, QRect(x, y, 1, 1)))
                found |= QRect(x, y, 1, 1);
    if (found.isEmpty())
        return std::nullopt;
    return found.center();
}

std::optional<int> toolbarOffCentre(const QImage& screen, const QRect& band, const QRect& output,
                                    QRgb desktop) {
    const auto swatch = redSwatchCentre(screen, band);
    if (!swatch)
        return std::nullopt;
    // The swatch's centre minus its offset in the toolbar layout gives the toolbar's left edge.
    const int left = swatch->x() - swatchCentreX(1);
    int right = swatch->x();
    for (int x = swatch->x(); x <= output.right(); ++x)
        if (screen.pixel(x, swatch->y()) != desktop)
            right = x;
    // A positive result means a wider left gap, with the toolbar lying right of centre. On output
    // 0 to 959 with the toolbar spanning 380 to 579, both gaps are 380 and the result is 0.
    return (left - output.left()) - (output.right() - right);
}

} // namespace markora::testing
