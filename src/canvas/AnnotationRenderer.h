#pragma once

#include "model/Annotation.h"

#include <QColor>
#include <QPainterPath>
#include <QRectF>

#include <span>
#include <vector>

class QPainter;

namespace markora {

// How every mark is drawn. All routines paint into any QPainter (a widget, an image, an
// exported picture) whose coordinates are canvas coordinates: points, origin bottom-left,
// y up. `useCanvasCoordinates` is the single place where y-up becomes the device's y-down.

// Turns `painter`'s y-down coordinates of a canvas `canvasHeight` points tall into canvas
// coordinates, and switches on antialiasing.
void useCanvasCoordinates(QPainter& painter, qreal canvasHeight);

// Draws one mark.
void drawAnnotation(QPainter& painter, const Annotation& annotation);

// Draws `annotations` in order, the first at the bottom.
void drawAnnotations(QPainter& painter, std::span<const Annotation> annotations);

// One open stroke through `points` (nothing for fewer than two) with round caps and joins:
// flat-capped segments with a disc at every point. Qt's raster engine draws such a segment
// along its length but rasterises a stroked path's outline over its whole bounding box, so a
// long diagonal segment costs a path hundreds of times more. A translucent colour is drawn
// opaque into a picture of its own and laid on at its alpha, so that the parts never darken
// each other where they overlap. With a `near` rectangle only the parts that can reach into
// it are drawn, for a repaint clipped to it.
void strokePolyline(QPainter& painter, std::span<const QPointF> points, qreal width,
                    const QColor& color, const QRectF& near = {});
// The same stroke in an opaque colour from points[from] on: the segment that ends there and
// each later one, each followed by the disc at its end (and the first point's disc when
// `from` is 0), drawn straight onto the painter. A stroke grown this way batch by batch is the
// stroke drawn whole.
void strokeOpaquePolyline(QPainter& painter, std::span<const QPointF> points, std::size_t from,
                          qreal width, const QColor& color, const QRectF& near = {});
// The painter opacity that lays a picture drawn opaque on at `alpha` (0–255) exactly.
qreal layerOpacity(int alpha);

// Whether a pen or highlighter mark is straight segments of one width (a mouse's stroke without
// smoothing), drawn by `strokePolyline`; marks with pressure or smoothing are drawn by
// `drawFreehand`.
bool isPlainFreehand(const Annotation& annotation);
// Draws a pen or highlighter mark in `color`: through its points straight or, when smooth, along
// a centripetal Catmull-Rom curve; with pressures, as an outline whose width follows them,
// filled once. With a `near` rectangle only the parts that can reach into it are drawn, for a
// repaint clipped to it.
void drawFreehand(QPainter& painter, const Annotation& annotation, const QColor& color,
                  const QRectF& near = {});
// The area whose picture changes when a freehand mark grows from its first `shownCount` points
// (at least one) to all of them.
QRectF grownFreehandBounds(const Annotation& annotation, std::size_t shownCount);

// The colour and width a freehand mark is stroked with: highlighters at alpha 0.45 and
// 4.5 times their width.
QColor strokeColor(const Annotation& annotation);
qreal strokeWidth(const Annotation& annotation);

void drawCaption(QPainter& painter, const Annotation& annotation);

// A numbered step: a disc of the mark's colour, its size from the stroke width, with its
// number in white (outlined in dark on light colours, so that it stays readable).
void drawStep(QPainter& painter, const Annotation& annotation);

// The caption's text block in canvas coordinates: its top edge at the anchor, its left (or,
// for a right anchor edge, its right) edge at the anchor. Empty when nothing is drawn.
QRectF captionRect(const Annotation& annotation);

// Light colours get a dark shadow under their captions so they stay readable on light ground.
bool isLightColor(const QColor& color);

// A rectangle in canvas coordinates that contains every pixel `annotation` paints.
QRectF annotationBounds(const Annotation& annotation);
// The same for a part of a freehand stroke of the given stroke width.
QRectF freehandBounds(std::span<const QPointF> points, qreal strokeWidth);

} // namespace markora
