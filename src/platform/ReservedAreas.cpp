#include "platform/ReservedAreas.h"

namespace markora::platform {

QRegion reservedRegion(const std::vector<Strut>& struts, QSize root) {
    QRegion region;
    const auto span = [](std::uint32_t start, std::uint32_t end) {
        return static_cast<int>(end) - static_cast<int>(start) + 1;
    };
    for (const Strut& s : struts) {
        const int w = root.width(), h = root.height();
        if (s[0] > 0)
            region += QRect(0, static_cast<int>(s[4]), static_cast<int>(s[0]), span(s[4], s[5]));
        if (s[1] > 0)
            region += QRect(w - static_cast<int>(s[1]), static_cast<int>(s[6]),
                            static_cast<int>(s[1]), span(s[6], s[7]));
        if (s[2] > 0)
            region += QRect(static_cast<int>(s[8]), 0, span(s[8], s[9]), static_cast<int>(s[2]));
        if (s[3] > 0)
            region += QRect(static_cast<int>(s[10]), h - static_cast<int>(s[3]), span(s[10], s[11]),
                            static_cast<int>(s[3]));
    }
    return region & QRegion(0, 0, root.width(), root.height());
}

} // namespace markora::platform
