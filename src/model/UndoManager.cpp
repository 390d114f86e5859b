#include "model/UndoManager.h"

#include <utility>

namespace markora {

void UndoManager::setGroupsByEvent(bool on) {
    if (!on)
        closeEventGroup();
    m_groupsByEvent = on;
}

void UndoManager::beginUndoGrouping() {
    ++m_level;
}

void UndoManager::endUndoGrouping() {
    if (m_level == 0)
        return;
    if (--m_level > 0)
        return;
    Group group = std::exchange(m_open, {});
    if (group.empty())
        return;
    switch (m_mode) {
    case Mode::undoing:
        m_redo.push_back(std::move(group));
        break;
    case Mode::redoing:
        m_undo.push_back(std::move(group));
        break;
    case Mode::normal:
        m_undo.push_back(std::move(group));
        m_redo.clear();
        break;
    }
}

void UndoManager::registerHandler(Handler handler) {
    if (m_level == 0) {
        // Outside any group: with grouping by event the registration opens the event's
        // group; without it, every registration is a step of its own.
        if (m_groupsByEvent && m_mode == Mode::normal) {
            if (!m_eventGroupOpen) {
                m_eventGroupOpen = true;
                ++m_level;
            }
        } else {
            beginUndoGrouping();
            m_open.push_back(std::move(handler));
            endUndoGrouping();
            return;
        }
    }
    m_open.push_back(std::move(handler));
}

void UndoManager::closeEventGroup() {
    if (!m_eventGroupOpen || m_level != 1)
        return; // an explicit group nested in the event's group is still open
    m_eventGroupOpen = false;
    endUndoGrouping();
}

bool UndoManager::canUndo() const {
    return !m_undo.empty() || (m_eventGroupOpen && !m_open.empty());
}

void UndoManager::undo() {
    closeEventGroup();
    if (m_level > 0 || m_mode != Mode::normal)
        return; // undoing inside an open group or another undo would tear the history
    runStep(m_undo, Mode::undoing);
}

void UndoManager::redo() {
    closeEventGroup();
    if (m_level > 0 || m_mode != Mode::normal)
        return;
    runStep(m_redo, Mode::redoing);
}

void UndoManager::runStep(std::vector<Group>& from, Mode mode) {
    if (from.empty())
        return;
    Group step = std::move(from.back());
    from.pop_back();
    m_mode = mode;
    beginUndoGrouping();
    for (auto it = step.rbegin(); it != step.rend(); ++it)
        (*it)();
    endUndoGrouping();
    m_mode = Mode::normal;
}

void UndoManager::removeAllActions() {
    m_undo.clear();
    m_redo.clear();
    m_open.clear();
    m_level = 0;
    m_eventGroupOpen = false;
}

} // namespace markora
