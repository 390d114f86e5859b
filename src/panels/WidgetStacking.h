#pragma once

#include "platform/WindowStacking.h"

class QWidget;

namespace markora {

// The stacking of a floating widget's native window, which is created when it does not
// exist yet.
void prepareFloatingWidget(platform::WindowStacking& stacking, QWidget& widget);
void keepWidgetAbove(platform::WindowStacking& stacking, QWidget& widget,
                     platform::StackingLayer layer);
void forgetWidget(platform::WindowStacking& stacking, QWidget& widget);

} // namespace markora
