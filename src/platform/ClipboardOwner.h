#pragma once

#include <memory>

class QMimeData;

namespace markora::platform {

// Puts data of ours on the clipboard. Some Wayland compositors (KWin) accept a selection only
// from the client that has the keyboard and cancel any other at once, while a copy is often
// made when no window of ours has it: with the cursor tool, or while our windows are
// withdrawn for a capture.
class ClipboardOwner {
public:
    virtual ~ClipboardOwner() = default;
    // Takes `data`; the clipboard offers it while Markora runs, or until something else is
    // copied. An offer made before an earlier one has landed replaces it.
    virtual void offer(QMimeData* data) = 0;
};

// Qt's clipboard at once: X11 lets any client own the selection.
std::unique_ptr<ClipboardOwner> createDirectClipboardOwner();
// The selection set by a tiny transient layer surface that takes the keyboard (exclusive
// interactivity) and leaves as soon as the selection is set.
std::unique_ptr<ClipboardOwner> createWaylandClipboardOwner();

} // namespace markora::platform
