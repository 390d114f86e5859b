#pragma once

namespace markora {

class OverlayWindowController;
class SessionKeeper;

// Hands every canvas the overlay builds to `keeper`, which puts back the marks an earlier
// run left for that display and saves the display's marks from then on. True when some
// saved marks belong to a display that is here now.
bool restoreSavedSession(SessionKeeper& keeper, OverlayWindowController& overlay);

} // namespace markora
