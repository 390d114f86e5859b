#pragma once

class QWidget;

namespace markora {

// Shows the window at opacity 0, without taking the keyboard, and brings it to full opacity
// over `seconds`.
void fadeIn(QWidget& window, double seconds);
// Brings the window to opacity 0 over `seconds` and hides it at the end. With
// `deleteWhenHidden` the window is deleted once hidden.
void fadeOut(QWidget& window, double seconds, bool deleteWhenHidden = false);

} // namespace markora
