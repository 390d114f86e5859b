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

// One open path through `points` (nothing for fewer than two), stroked once with round caps and
// joins, so that the segments of a stroke never darken each other where they overlap.
void strokePolyline(QPainter& painter, std::span<const QPointF> points, qreal width,
                    const QColor& color);
// The same stroke for a path that may hold several open runs of one polyline.
void strokePolylinePath(QPainter& painter, const QPainterPath& path, qreal width,
                        const QColor& color);

// The colour and width a freehand mark is stroked with: highlighters at alpha 0.45 and
// 4.5 times their width.
QColor strokeColor(const Annotation& annotation);
qreal strokeWidth(const Annotation& annotation);

void drawCaption(QPainter& painter, const Annotation& annotation);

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
