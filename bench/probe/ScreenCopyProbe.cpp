// Times wlr-screencopy captures of every output of the compositor named by WAYLAND_DISPLAY,
// the way Markora reads them: one shared-memory frame per output, converted to an upright
// image. Prints one line per output: name, size, then min, median and max milliseconds.
//
// Usage: markora_screencopy_probe [ROUNDS]
#include "platform/wayland/screencopy/WlrScreenCopy.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    auto copy = markora::platform::WlrScreenCopy::connect();
    if (!copy) {
        std::fputs("no compositor with wlr-screencopy at WAYLAND_DISPLAY\n", stderr);
        return 1;
    }
    const QStringList names = copy->outputNames();
    for (const QString& name : names) {
        std::vector<double> times;
        QSize size;
        // The first capture of an output also sets up the compositor's side: not counted.
        copy->capture(name, {});
        for (int round = 0; round < rounds; ++round) {
            QElapsedTimer timer;
            timer.start();
            const auto frame = copy->capture(name, {});
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            if (frame.image.isNull()) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(frame.error));
                return 1;
            }
            size = frame.image.size();
            times.push_back(ms);
        }
        std::sort(times.begin(), times.end());
        std::printf("%s %dx%d  min %.1f ms  median %.1f ms  max %.1f ms  (%d rounds)\n",
                    qPrintable(name), size.width(), size.height(), times.front(),
                    times[times.size() / 2], times.back(), rounds);
    }
    return 0;
}
