#pragma once

#include <QImage>
#include <QSize>

namespace markora::platform {

// A transparent ARGB32 premultiplied picture of `pixels` at `dpr` whose memory the kernel hands
// out as zeroed pages on first touch, and takes back when the picture goes: a layer that is
// drawn on in a few places holds only those pages, and costs no fill. Falls back to an ordinary
// filled picture when the memory cannot be mapped.
QImage zeroPageImage(QSize pixels, qreal dpr);

} // namespace markora::platform
