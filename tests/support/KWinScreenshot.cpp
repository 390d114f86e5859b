// grim for KWin: writes the whole layout, as KWin composes it and without the cursor, to
// standard output as PNG, read through org.kde.KWin.ScreenShot2.
//
// Usage: markora_kwin_screenshot
// KWin answers only a program whose own path is the Exec= of a desktop entry that names
// the interface (X-KDE-DBUS-Restricted-Interfaces); the harness writes it.

#include <QBuffer>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QImage>
#include <QVariantMap>

#include <cstdio>
#include <unistd.h>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    int fds[2];
    if (::pipe(fds) != 0)
        return 1;
    QDBusInterface shot(QStringLiteral("org.kde.KWin"), QStringLiteral("/org/kde/KWin/ScreenShot2"),
                        QStringLiteral("org.kde.KWin.ScreenShot2"));
    // KWin writes the pixels from a thread of its own once it has answered.
    const QDBusReply<QVariantMap> reply =
        shot.call(QStringLiteral("CaptureWorkspace"), QVariantMap{},
                  QVariant::fromValue(QDBusUnixFileDescriptor(fds[1])));
    ::close(fds[1]);
    if (!reply.isValid()) {
        std::fprintf(stderr, "CaptureWorkspace failed: %s\n", qPrintable(reply.error().message()));
        return 1;
    }
    QByteArray pixels;
    char chunk[65536];
    for (ssize_t n; (n = ::read(fds[0], chunk, sizeof chunk)) != 0;) {
        if (n < 0)
            return 1;
        pixels.append(chunk, n);
    }
    const QVariantMap results = reply.value();
    const int width = results.value(QStringLiteral("width")).toInt();
    const int height = results.value(QStringLiteral("height")).toInt();
    const int stride = results.value(QStringLiteral("stride")).toInt();
    const auto format =
        static_cast<QImage::Format>(results.value(QStringLiteral("format")).toInt());
    if (width <= 0 || height <= 0 || pixels.size() < qsizetype(stride) * height) {
        std::fprintf(stderr, "short picture: %dx%d stride %d, %lld bytes\n", width, height, stride,
                     static_cast<long long>(pixels.size()));
        return 1;
    }
    const QImage image(reinterpret_cast<const uchar*>(pixels.constData()), width, height, stride,
                       format);
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return 1;
    return std::fwrite(png.constData(), 1, png.size(), stdout) == size_t(png.size()) ? 0 : 1;
}
