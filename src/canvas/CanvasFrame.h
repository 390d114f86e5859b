#pragma once

#include "model/Annotation.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QUuid>

#include <span>

class QPainter;

namespace markora {

class AnnotationStore;

// The backing picture of a canvas: every committed mark with the mark in progress on top.
//
// The committed marks are kept in a cached layer that is repainted only when the store's
// revision, the size or the device pixel ratio changes. A drag event then costs the same
// however many marks the canvas holds: the frame is restored from the layer where the mark in
// progress changed, and only that region is painted again.
// A freehand mark in progress is kept on a layer of its own, opaque, to which only its new
// segments are added; the frame shows that layer at the stroke's opacity. An event thus costs
// the same however long the stroke is, and a translucent stroke never darkens where its
// segments meet or cross. Its segments and discs are drawn as the committed mark's are, so
// that the stroke does not change when it is released (an opaque one may differ by a step of
// rounding in an antialiased pixel, where it was laid on the marks below in one go).
// A change of the store costs about what the changed mark covers: an added mark is painted
// onto the layer, a removed one is repainted over only from the marks that reach its area,
// a clear is a fill of the frame (and the cleared layer is kept for the undo that brings it
// back; the fresh one takes memory only where marks are drawn again).
// A freehand mark with pressure or smoothing is redrawn whole over the area each new point
// changes, so that it shows as it will once committed.
// Without a freehand mark in progress the result is what `paintFull` produces, pixel for
// pixel but for the antialiased edges of straight freehand segments repainted only where they
// cross a region: the raster engine clips such a segment to the region, which moves its edge
// by at most a few steps of 255.
class CanvasFrame {
public:
    // Brings the frame up to date and returns it: `size` points at `dpr`, transparent where
    // there is no mark. A freehand mark in progress is assumed to only ever grow by appended
    // points while its id stays the same, which is how a canvas draws.
    const QImage& render(const AnnotationStore& store, const Annotation* inProgress, QSize size,
                         qreal dpr);

    // The same picture painted from scratch, for exports and for checking the cached path.
    static QImage paintFull(std::span<const Annotation> committed, const Annotation* inProgress,
                            QSize size, qreal dpr);

    // Times the committed layer was repainted, and the bounding rectangle (device pixels) of
    // what the last `render` repainted; for tests.
    int layerPaintCount() const { return m_layerPaints; }
    QRect lastRepaintedRect() const { return m_lastRepainted; }

private:
    struct ShownMark {
        QUuid id;
        Tool tool = Tool::cursor;
        QColor color;
        qreal lineWidth = 0;
        std::size_t pointCount = 0;
        QPointF lastPoint;
        QRectF bounds; // canvas coordinates
    };

    void paintLayer(const AnnotationStore& store);
    // Brings the layer of the mark in progress up to date; returns the areas (canvas
    // coordinates) where the mark's picture changed.
    std::vector<QRectF> followMark(const Annotation* inProgress);
    // Strokes the segments that end at points[shown] and after onto the mark's layer.
    void strokeOntoMarkLayer(std::span<const QPointF> points, std::size_t shown,
                             const Annotation& mark);
    // Clears the area of the mark layer and draws it again from the whole mark.
    void redrawMarkLayer(const QRectF& canvasRect, const Annotation& mark);
    // The layer of the mark in progress exists only while there is one: its pages are
    // taken as it is drawn on, and given back when it is cleared.
    void ensureMarkLayer();
    void clearMarkLayer();
    void drawMarkLayer(QPainter& painter, const QRect& device, const Annotation& mark) const;
    // Follows the store's last change on the layer; false when only a full repaint can.
    bool followStoreChange(const AnnotationStore& store, QRectF& changed);
    void repaintLayerRegion(const QRectF& canvasRect, std::span<const Annotation> marks);
    QRectF toCanvasRect(const QRect& device) const;
    void paintFrameFromLayer(const Annotation* inProgress);
    void repaintRegion(const QRectF& canvasRect, const Annotation* mark);
    QRect toDeviceRect(const QRectF& canvasRect) const;
    void remember(const Annotation* inProgress);

    QImage m_layer;
    // Nothing was drawn on the layer since it was made: the frame is cleared, not copied.
    bool m_layerIsBlank = false;
    QImage m_frame;
    // The freehand mark in progress, opaque, and the device rectangle it has painted.
    QImage m_markLayer;
    QRect m_markArea;
    std::vector<QRectF> m_bounds; // of each committed mark, in store order
    // The layer as it was before the last clear, for the undo that brings the marks back.
    QImage m_clearedLayer;
    std::vector<QRectF> m_clearedBounds;
    std::vector<Annotation> m_clearedMarks;
    const AnnotationStore* m_store = nullptr;
    quint64 m_revision = 0;
    QSize m_size;
    qreal m_dpr = 0;
    std::optional<ShownMark> m_shown;
    int m_layerPaints = 0;
    QRect m_lastRepainted;
};

} // namespace markora
