#pragma once

#include <functional>

class QWidget;

namespace markora {

// Sets the window fully transparent, shows it on top without activating it, then animates
// its opacity to 1 over `seconds`. Replaces any fade already running on the window.
void fadeIn(QWidget* window, double seconds);

// Animates the window's opacity to 0 over `seconds` and hides it when the fade completes.
// A fade started on the same window before then cancels this one, hiding included, so a
// window shown again meanwhile stays up. `completion` runs after the window is hidden.
void fadeOut(QWidget* window, double seconds, std::function<void()> completion = {});

} // namespace markora
