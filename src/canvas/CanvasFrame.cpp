#include "canvas/CanvasFrame.h"

#include "canvas/AnnotationRenderer.h"
#include "canvas/StrokeShape.h"
#include "model/AnnotationStore.h"
#include "platform/ZeroPageImage.h"

#include <QLineF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace markora {

namespace {

bool isFreehand(Tool tool) {
    return tool == Tool::pen || tool == Tool::highlighter;
}

// Pages of a layer that no mark touches are never taken.
QImage blankImage(QSize size, qreal dpr) {
    return platform::zeroPageImage(size * dpr, dpr);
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
        m_frame = m_layer = m_markLayer = QImage();
        m_markArea = {};
        m_shown.reset();
        m_size = size;
        return m_frame;
    }
    m_lastRepainted = {};
    const bool sameCanvas =
        m_store == &store && m_size == size && m_dpr == dpr && !m_layer.isNull();
    if (!sameCanvas) {
        m_store = &store;
        m_revision = store.revision();
        m_size = size;
        m_dpr = dpr;
        paintLayer(store);
        m_markLayer = QImage();
        m_markArea = {};
        m_shown.reset();
        followMark(inProgress);
        paintFrameFromLayer(inProgress);
        return m_frame;
    }

    std::vector<QRectF> dirty = followMark(inProgress);
    if (store.revision() != m_revision) {
        QRectF changed;
        const bool followed =
            store.revision() == m_revision + 1 && followStoreChange(store, changed);
        m_revision = store.revision();
        if (!followed) {
            paintLayer(store);
            paintFrameFromLayer(inProgress);
            return m_frame;
        }
        dirty.push_back(changed);
    }
    const QRectF whole(QPointF(0, 0), QSizeF(m_size));
    if (std::find(dirty.begin(), dirty.end(), whole) != dirty.end()) {
        paintFrameFromLayer(inProgress);
        return m_frame;
    }
    // Each area is restored from the layer before the mark is laid on it again, so areas
    // that overlap are not painted twice over.
    for (const QRectF& area : dirty)
        repaintRegion(area, inProgress);
    return m_frame;
}

std::vector<QRectF> CanvasFrame::followMark(const Annotation* mark) {
    static const std::vector<QPointF> noPoints;
    const std::vector<QPointF>& points = mark ? mark->points : noPoints;
    const bool sameMark = mark && m_shown && m_shown->id == mark->id() &&
                          m_shown->tool == mark->tool && m_shown->color == mark->color &&
                          m_shown->lineWidth == mark->lineWidth;
    if (sameMark && points.size() == m_shown->pointCount &&
        (points.empty() || points.back() == m_shown->lastPoint))
        return {};
    if (!mark && !m_shown)
        return {};

    const bool grown = sameMark && isFreehand(mark->tool) && m_shown->pointCount > 0 &&
                       points.size() > m_shown->pointCount &&
                       points[m_shown->pointCount - 1] == m_shown->lastPoint;
    if (grown && !isPlainFreehand(*mark)) {
        // A curve's last segment changes with the next point, and a width that follows
        // pressure is filled as one outline: the changed area is drawn afresh from the whole
        // mark, so that the stroke shows as it will once committed.
        const QRectF changed = grownFreehandBounds(*mark, m_shown->pointCount);
        redrawMarkLayer(changed, *mark);
        m_shown->pointCount = points.size();
        m_shown->lastPoint = points.back();
        m_shown->bounds = m_shown->bounds.united(changed);
        return {changed};
    }
    if (grown) {
        strokeOntoMarkLayer(points, m_shown->pointCount, *mark);
        const auto tail = std::span(points).subspan(m_shown->pointCount - 1);
        m_shown->pointCount = points.size();
        m_shown->lastPoint = points.back();
        m_shown->bounds = m_shown->bounds.united(freehandBounds(tail, strokeWidth(*mark)));
        return freehandCover(tail, strokeWidth(*mark));
    }

    QRectF dirty = m_shown ? m_shown->bounds : QRectF();
    clearMarkLayer();
    if (mark) {
        if (isFreehand(mark->tool))
            strokeOntoMarkLayer(points, 1, *mark);
        dirty = dirty.united(annotationBounds(*mark));
    }
    remember(mark);
    return {dirty};
}

namespace {

// A plain stroke grows on its layer segment by segment, opaque, and shows at its alpha; a
// stroke drawn whole (the others) is on its layer in its own colour, as it will be once
// committed.
QColor markLayerColor(const Annotation& mark) {
    QColor color = strokeColor(mark);
    if (isPlainFreehand(mark))
        color.setAlpha(255);
    return color;
}

} // namespace

void CanvasFrame::strokeOntoMarkLayer(std::span<const QPointF> points, std::size_t shown,
                                      const Annotation& mark) {
    if (points.size() < 2 || shown >= points.size())
        return;
    ensureMarkLayer();
    QPainter painter(&m_markLayer);
    useCanvasCoordinates(painter, m_size.height());
    if (!isPlainFreehand(mark)) {
        // Drawn whole: `points` are all of the mark's here.
        drawFreehand(painter, mark, markLayerColor(mark));
        m_markArea |= toDeviceRect(annotationBounds(mark));
        return;
    }
    // The new segments and discs go on top of those drawn, as the whole stroke is drawn.
    const std::size_t from = shown <= 1 ? 0 : shown;
    const qreal width = strokeWidth(mark);
    strokeOpaquePolyline(painter, points, from, width, markLayerColor(mark));
    m_markArea |= toDeviceRect(freehandBounds(points.subspan(from > 0 ? from - 1 : 0), width));
}

void CanvasFrame::redrawMarkLayer(const QRectF& canvasRect, const Annotation& mark) {
    const QRect device = toDeviceRect(canvasRect);
    if (device.isEmpty())
        return;
    ensureMarkLayer();
    const int bytesPerPixel = 4;
    for (int y = device.top(); y <= device.bottom(); ++y)
        std::memset(m_markLayer.scanLine(y) + device.left() * bytesPerPixel, 0,
                    std::size_t(device.width()) * bytesPerPixel);
    QPainter painter(&m_markLayer);
    painter.setClipRect(QRectF(device.x() / m_dpr, device.y() / m_dpr, device.width() / m_dpr,
                               device.height() / m_dpr));
    useCanvasCoordinates(painter, m_size.height());
    drawFreehand(painter, mark, markLayerColor(mark), toCanvasRect(device));
    m_markArea |= device;
}

void CanvasFrame::ensureMarkLayer() {
    if (m_markLayer.isNull())
        m_markLayer = platform::zeroPageImage(m_size * m_dpr, m_dpr);
}

void CanvasFrame::clearMarkLayer() {
    // Between strokes the layer holds nothing worth its memory.
    m_markLayer = QImage();
    m_markArea = {};
}

void CanvasFrame::drawMarkLayer(QPainter& painter, const QRect& device,
                                const Annotation& mark) const {
    const QRect area = device.intersected(m_markArea);
    if (area.isEmpty())
        return;
    // A plain stroke's layer is opaque: it shows at the stroke colour's own alpha.
    const int alpha = isPlainFreehand(mark) ? strokeColor(mark).alpha() : 255;
    painter.save();
    painter.setOpacity(layerOpacity(alpha));
    painter.drawImage(QRectF(QPointF(area.topLeft()) / m_dpr, QSizeF(area.size()) / m_dpr),
                      m_markLayer, QRectF(area));
    painter.restore();
}

void CanvasFrame::paintLayer(const AnnotationStore& store) {
    m_layer = paintFull(store.annotations(), nullptr, m_size, m_dpr);
    m_layerIsBlank = store.annotations().empty();
    m_bounds.clear();
    m_bounds.reserve(store.annotations().size());
    for (const Annotation& mark : store.annotations())
        m_bounds.push_back(annotationBounds(mark));
    m_clearedLayer = QImage();
    m_clearedBounds.clear();
    m_clearedMarks.clear();
    ++m_layerPaints;
}

bool CanvasFrame::followStoreChange(const AnnotationStore& store, QRectF& changed) {
    using Kind = AnnotationStore::Change::Kind;
    const AnnotationStore::Change& change = store.lastChange();
    const std::vector<Annotation>& marks = store.annotations();
    switch (change.kind) {
    case Kind::appended: {
        if (change.index + 1 != marks.size() || m_bounds.size() + 1 != marks.size())
            return false;
        // The newest mark lies on top of all others: painting it over the layer is what a
        // full repaint would do last.
        QPainter painter(&m_layer);
        useCanvasCoordinates(painter, m_size.height());
        drawAnnotation(painter, marks.back());
        m_layerIsBlank = false;
        changed = annotationBounds(marks.back());
        m_bounds.push_back(changed);
        return true;
    }
    case Kind::removed: {
        if (change.index >= m_bounds.size() || m_bounds.size() != marks.size() + 1)
            return false;
        changed = m_bounds[change.index];
        m_bounds.erase(m_bounds.begin() + std::ptrdiff_t(change.index));
        repaintLayerRegion(changed, marks);
        m_layerIsBlank = false;
        return true;
    }
    case Kind::replaced:
        if (marks.empty()) {
            // A fresh picture takes memory only where marks are drawn again.
            m_clearedLayer = std::exchange(m_layer, blankImage(m_size, m_dpr));
            m_layerIsBlank = true;
            m_clearedBounds = std::exchange(m_bounds, {});
            m_clearedMarks = change.previous;
        } else if (!m_clearedLayer.isNull() && m_bounds.empty() && marks == m_clearedMarks) {
            // The marks of the last clear come back: so does their picture.
            std::swap(m_layer, m_clearedLayer);
            m_layerIsBlank = false;
            m_bounds = std::exchange(m_clearedBounds, {});
            m_clearedMarks.clear();
        } else {
            return false;
        }
        changed = QRectF(QPointF(0, 0), QSizeF(m_size));
        return true;
    }
    return false;
}

QRectF CanvasFrame::toCanvasRect(const QRect& device) const {
    return QRectF(device.x() / m_dpr, m_size.height() - (device.y() + device.height()) / m_dpr,
                  device.width() / m_dpr, device.height() / m_dpr);
}

void CanvasFrame::repaintLayerRegion(const QRectF& canvasRect, std::span<const Annotation> marks) {
    const QRect device = toDeviceRect(canvasRect);
    if (device.isEmpty())
        return;
    const int bytesPerPixel = 4;
    for (int y = device.top(); y <= device.bottom(); ++y)
        std::memset(m_layer.scanLine(y) + device.left() * bytesPerPixel, 0,
                    std::size_t(device.width()) * bytesPerPixel);
    const QRectF region = toCanvasRect(device);
    QPainter painter(&m_layer);
    painter.setClipRect(QRectF(device.x() / m_dpr, device.y() / m_dpr, device.width() / m_dpr,
                               device.height() / m_dpr));
    useCanvasCoordinates(painter, m_size.height());
    for (std::size_t i = 0; i < marks.size(); ++i) {
        if (!m_bounds[i].intersects(region))
            continue;
        const Annotation& mark = marks[i];
        if (isFreehand(mark.tool)) {
            // Long strokes are many segments: only those that reach the region are drawn.
            drawFreehand(painter, mark, strokeColor(mark), region);
        } else {
            drawAnnotation(painter, mark);
        }
    }
}

void CanvasFrame::paintFrameFromLayer(const Annotation* inProgress) {
    // Copied into the frame's own memory when it fits, without a fresh allocation. A blank
    // layer is not read: its pages are not there yet, and the first touch of each costs a
    // fault that a fill of memory already there does not.
    if (m_frame.size() == m_layer.size() && m_frame.format() == m_layer.format() &&
        m_frame.isDetached() && m_frame.bytesPerLine() == m_layer.bytesPerLine()) {
        if (m_layerIsBlank)
            std::memset(m_frame.bits(), 0, std::size_t(m_frame.sizeInBytes()));
        else
            std::memcpy(m_frame.bits(), m_layer.constBits(), std::size_t(m_layer.sizeInBytes()));
        m_frame.setDevicePixelRatio(m_layer.devicePixelRatio());
    } else if (m_layerIsBlank) {
        m_frame = QImage(m_layer.size(), m_layer.format());
        m_frame.fill(Qt::transparent);
        m_frame.setDevicePixelRatio(m_layer.devicePixelRatio());
    } else {
        m_frame = m_layer.copy();
    }
    m_lastRepainted = m_frame.rect();
    if (!inProgress)
        return;
    QPainter painter(&m_frame);
    if (isFreehand(inProgress->tool)) {
        drawMarkLayer(painter, m_frame.rect(), *inProgress);
        return;
    }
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
    return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1)).intersected(m_layer.rect());
}

void CanvasFrame::repaintRegion(const QRectF& canvasRect, const Annotation* mark) {
    if (canvasRect.isNull())
        return;
    const QRect device = toDeviceRect(canvasRect);
    if (device.isEmpty())
        return;
    m_lastRepainted |= device;

    const int bytesPerPixel = 4;
    for (int y = device.top(); y <= device.bottom(); ++y) {
        std::memcpy(m_frame.scanLine(y) + device.left() * bytesPerPixel,
                    m_layer.constScanLine(y) + device.left() * bytesPerPixel,
                    std::size_t(device.width()) * bytesPerPixel);
    }
    if (!mark)
        return;

    QPainter painter(&m_frame);
    if (isFreehand(mark->tool)) {
        drawMarkLayer(painter, device, *mark);
        return;
    }
    painter.setClipRect(QRectF(device.x() / m_dpr, device.y() / m_dpr, device.width() / m_dpr,
                               device.height() / m_dpr));
    useCanvasCoordinates(painter, m_size.height());
    drawAnnotation(painter, *mark);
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
