/*
 * Turns held-Space notifications into a pass-through. A press picks the foreign window under the
 * pointer; when the press was seen by us (synth) and input may be synthesised, that window is
 * activated and then sent a Space key-down. Release sends the key-up to the target, hands the
 * keyboard back to the overlay when the press was ours, and asks for interaction to be refreshed.
 * The m_pan token links the start of a pass-through to its pending key-down, so releasing first
 * cancels it.
 */
#include "overlay/SpacebarPassThrough.h"

#include "platform/DisplayProbes.h"
#include "platform/SyntheticKeys.h"
#include "shared/NotificationNames.h"

namespace markora {
namespace {

// Only a real Boolean counts: a string "true" or an integer 1 gives the fallback.
bool booleanOr(const QVariantMap& map, QLatin1StringView key, bool fallback) {
    const QVariant value = map.value(QString(key));
    return value.typeId() == QMetaType::Bool ? value.toBool() : fallback;
}

} // namespace

// All five must hold; e.g. the auto-repeats of a held Space have isRepeat set and never start a
// second pass-through.
bool startsPassThrough(const SpaceKeyPress& key, bool panEnabled, bool spaceHeld) {
    return key.isSpace && !key.isRepeat && !key.hasModifiers && panEnabled && !spaceHeld;
}

SpacebarPassThrough::SpacebarPassThrough(platform::ForeignWindows& windows,
                                         platform::SyntheticKeys& keys,
                                         platform::DisplayProbes& probes, Hooks hooks)
    : m_windows(windows)
    , m_keys(keys)
    , m_probes(probes)
    , m_hooks(std::move(hooks)) {}

// Nothing changes while annotating is off, and a held value equal to the current one is ignored,
// so duplicate press or release notifications from the two monitors are harmless.
void SpacebarPassThrough::spaceHeldChanged(const QVariantMap& userInfo, bool isActive) {
    if (!isActive)
        return;
    const bool held = booleanOr(userInfo, notifications::heldKey, false);
    if (held == m_spaceHeld)
        return;
    m_spaceHeld = held;
    if (held) {
        m_panInitiatedLocally = booleanOr(userInfo, notifications::synthKey, true);
        beginPan(m_panInitiatedLocally);
        m_hooks.refreshInteraction();
    } else {
        endPan();
    }
}

void SpacebarPassThrough::beginPan(bool synth) {
    // The target is looked up for every press, including ones the target already received, so
    // releaseTarget can later send it the key-up.
    m_panTarget = m_windows.windowAt(m_hooks.pointerPosition());
    if (!synth)
        return; // the target has received the real key
    if (!m_probes.isTrusted()) {
        // Where input regions route presses, letting them through needs no permission.
        if (!m_probes.routesPressesByInputRegion())
            m_hooks.showAccessibilityHint();
        return;
    }
    if (m_panTarget) {
        // Synthetic keys go to the focused window, so the target takes the keyboard first.
        // Space may be up again before it has: then no key-down is due any more.
        const std::weak_ptr<int> pan = m_pan = std::make_shared<int>();
        m_windows.activate(*m_panTarget, [this, pan] {
            if (!pan.expired())
                m_keys.sendKey(spaceKeysym, true);
        });
    }
}

// The token is dropped before the key-up so an activation still pending cannot send its key-down
// after it.
void SpacebarPassThrough::releaseTarget() {
    m_pan.reset();
    if (m_panTarget && m_probes.isTrusted())
        m_keys.sendKey(spaceKeysym, false);
    m_panTarget.reset();
    if (m_panInitiatedLocally)
        m_hooks.activateSelf();
}

void SpacebarPassThrough::endPan() {
    releaseTarget();
    m_panInitiatedLocally = false;
    m_hooks.refreshInteraction();
}

// Unlike endPan this clears m_spaceHeld itself, because spaceHeldChanged ignores notifications
// while inactive and the release would never clear it; no interaction refresh follows.
void SpacebarPassThrough::endForDeactivation() {
    if (!m_spaceHeld)
        return;
    releaseTarget();
    m_panInitiatedLocally = false;
    m_spaceHeld = false;
}

// Only a held state with no target, lost by an overlay panel, is cleared: its release would have
// gone to that panel and is no longer coming.
void SpacebarPassThrough::windowResignedKey(bool wasOverlayPanel) {
    if (m_spaceHeld && !m_panTarget && wasOverlayPanel) {
        m_spaceHeld = false;
        m_hooks.refreshInteraction();
    }
}

} // namespace markora
