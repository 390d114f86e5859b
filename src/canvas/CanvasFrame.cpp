#include "canvas/CanvasFrame.h"

#include "canvas/AnnotationRenderer.h"
#include "model/AnnotationStore.h"

#include <QPainter>

#include <cmath>
#include <cstring>

namespace markora {

namespace {

bool isFreehand(Tool tool) {
    return tool == Tool::pen || tool == Tool::highlighter;
}

QImage blankImage(QSize size, qreal dpr) {
    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    return image;
}

// Stroking a long freehand mark costs time in proportion to its points. Around a small region
// only the segments that come near it can change its pixels: the others are left out, and the
// ends of the runs that remain lie far enough outside that their caps do not show.
QPainterPath segmentsNear(const std::vector<QPointF>& points, const QRectF& region, qreal reach) {
    const QRectF near = region.adjusted(-reach, -reach, reach, reach);
    QPainterPath path;
    bool inRun = false;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const QPointF a = points[i - 1];
        const QPointF b = points[i];
        const bool touches =
            std::max(a.x(), b.x()) >= near.left() && std::min(a.x(), b.x()) <= near.right() &&
            std::max(a.y(), b.y()) >= near.top() && std::min(a.y(), b.y()) <= near.bottom();
        if (!touches) {
            inRun = false;
            continue;
        }
        if (!inRun)
            path.moveTo(a);
        path.lineTo(b);
        inRun = true;
    }
    return path;
}

} // namespace

QImage CanvasFrame::paintFull(std::span<const Annotation> committed, const Annotation* inProgress,
                              QSize size, qreal dpr) {
    if (size.isEmpty())
        return {};
    QImage image = blankImage(size, dpr);
    QPainter painter(&image);
    useCanvasCoordinates(painter, size.height());
    drawAnnotations(painter, committed);
    if (inProgress)
        drawAnnotation(painter, *inProgress);
    return image;
}

const QImage& CanvasFrame::render(const AnnotationStore& store, const Annotation* inProgress,
                                  QSize size, qreal dpr) {
    if (size.isEmpty()) {
        // A canvas that is not laid out yet has nothing to show.
        m_frame = m_layer = QImage();
        m_shown.reset();
        m_size = size;
        return m_frame;
    }
    const bool layerStale = m_store != &store || m_revision != store.revision() || m_size != size ||
                            m_dpr != dpr || m_layer.isNull();
    if (layerStale) {
        m_store = &store;
        m_revision = store.revision();
        m_size = size;
        m_dpr = dpr;
        paintLayer(store);
        paintFrameFromLayer(inProgress);
        remember(inProgress);
        return m_frame;
    }

    m_lastRepainted = {};
    if (!inProgress && !m_shown)
        return m_frame;

    const bool sameMark = inProgress && m_shown && m_shown->id == inProgress->id() &&
                          m_shown->tool == inProgress->tool &&
                          m_shown->color == inProgress->color &&
                          m_shown->lineWidth == inProgress->lineWidth;
    static const std::vector<QPointF> noPoints;
    const std::vector<QPointF>& points = inProgress ? inProgress->points : noPoints;
    const bool unchanged = sameMark && points.size() == m_shown->pointCount && !points.empty() &&
                           points.back() == m_shown->lastPoint;
    if (unchanged && isFreehand(inProgress->tool))
        return m_frame;

    const bool grown = sameMark && isFreehand(inProgress->tool) && m_shown->pointCount > 0 &&
                       points.size() > m_shown->pointCount &&
                       points[m_shown->pointCount - 1] == m_shown->lastPoint;
    QRectF dirty;
    if (grown) {
        const auto tail = std::span(points).subspan(m_shown->pointCount - 1);
        const QRectF tailBounds = freehandBounds(tail, strokeWidth(*inProgress));
        dirty = tailBounds;
        repaintRegion(dirty, inProgress);
        m_shown->pointCount = points.size();
        m_shown->lastPoint = points.back();
        m_shown->bounds = m_shown->bounds.united(tailBounds);
        return m_frame;
    } else {
        if (m_shown)
            dirty = m_shown->bounds;
        if (inProgress)
            dirty = dirty.united(annotationBounds(*inProgress));
    }
    repaintRegion(dirty, inProgress);
    remember(inProgress);
    return m_frame;
}

void CanvasFrame::paintLayer(const AnnotationStore& store) {
    m_layer = paintFull(store.annotations(), nullptr, m_size, m_dpr);
    ++m_layerPaints;
}

void CanvasFrame::paintFrameFromLayer(const Annotation* inProgress) {
    m_frame = m_layer.copy();
    m_lastRepainted = m_frame.rect();
    if (!inProgress)
        return;
    QPainter painter(&m_frame);
    useCanvasCoordinates(painter, m_size.height());
    drawAnnotation(painter, *inProgress);
}

QRect CanvasFrame::toDeviceRect(const QRectF& r) const {
    // Canvas y-up to image y-down, then out to whole device pixels with one pixel to spare.
    const qreal top = m_size.height() - (r.y() + r.height());
    const qreal bottom = m_size.height() - r.y();
    const int x0 = int(std::floor(r.x() * m_dpr)) - 1;
    const int x1 = int(std::ceil((r.x() + r.width()) * m_dpr)) + 1;
    const int y0 = int(std::floor(top * m_dpr)) - 1;
    const int y1 = int(std::ceil(bottom * m_dpr)) + 1;
    return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1)).intersected(m_frame.rect());
}

void CanvasFrame::repaintRegion(const QRectF& canvasRect, const Annotation* mark) {
    if (canvasRect.isNull())
        return;
    const QRect device = toDeviceRect(canvasRect);
    if (device.isEmpty())
        return;
    m_lastRepainted = device;

    const int bytesPerPixel = 4;
    for (int y = device.top(); y <= device.bottom(); ++y) {
        std::memcpy(m_frame.scanLine(y) + device.left() * bytesPerPixel,
                    m_layer.constScanLine(y) + device.left() * bytesPerPixel,
                    std::size_t(device.width()) * bytesPerPixel);
    }
    if (!mark)
        return;

    QPainter painter(&m_frame);
    painter.setClipRect(QRectF(device.x() / m_dpr, device.y() / m_dpr, device.width() / m_dpr,
                               device.height() / m_dpr));
    useCanvasCoordinates(painter, m_size.height());
    if (isFreehand(mark->tool)) {
        // The region in canvas coordinates, back from the whole device pixels it covers.
        const QRectF region(device.x() / m_dpr,
                            m_size.height() - (device.y() + device.height()) / m_dpr,
                            device.width() / m_dpr, device.height() / m_dpr);
        const qreal width = strokeWidth(*mark);
        strokePolylinePath(painter, segmentsNear(mark->points, region, width / 2 + 4), width,
                           strokeColor(*mark));
    } else {
        drawAnnotation(painter, *mark);
    }
}

void CanvasFrame::remember(const Annotation* inProgress) {
    if (!inProgress) {
        m_shown.reset();
        return;
    }
    m_shown = ShownMark{inProgress->id(),
                        inProgress->tool,
                        inProgress->color,
                        inProgress->lineWidth,
                        inProgress->points.size(),
                        inProgress->points.empty() ? QPointF() : inProgress->points.back(),
                        annotationBounds(*inProgress)};
}

} // namespace markora
