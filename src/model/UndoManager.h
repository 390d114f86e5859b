#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace markora {

// An undo history of explicit steps. Each step is a group of handlers, run in reverse
// order of registration when the step is undone. Handlers registered while undoing
// form the redo step; handlers registered while redoing form the next undo step; a
// registration at any other time discards the redo history.
//
// With grouping by event on (the initial state), registrations made outside an explicit
// group collect in an implicit group for the current event; explicit groups opened
// meanwhile nest inside it. It ends at the next undo or redo, or when the event loop's
// owner calls `closeEventGroup`.
class UndoManager {
public:
    UndoManager() = default;
    UndoManager(const UndoManager&) = delete;
    UndoManager& operator=(const UndoManager&) = delete;

    bool groupsByEvent() const { return m_groupsByEvent; }
    void setGroupsByEvent(bool on);

    void beginUndoGrouping();
    void endUndoGrouping();
    int groupingLevel() const { return m_level; }

    template <typename Target>
    void registerUndo(Target* target, std::function<void(Target&)> handler) {
        registerHandler([target, handler = std::move(handler)] { handler(*target); });
    }

    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const { return !m_redo.empty(); }
    bool isUndoing() const { return m_mode == Mode::undoing; }
    bool isRedoing() const { return m_mode == Mode::redoing; }

    void removeAllActions();
    void closeEventGroup();

    std::size_t undoCount() const { return m_undo.size(); }
    std::size_t redoCount() const { return m_redo.size(); }

private:
    using Handler = std::function<void()>;
    using Group = std::vector<Handler>;
    enum class Mode { normal, undoing, redoing };

    void registerHandler(Handler handler);
    void runStep(std::vector<Group>& from, Mode mode);

    std::vector<Group> m_undo;
    std::vector<Group> m_redo;
    Group m_open;
    int m_level = 0;
    bool m_eventGroupOpen = false;
    bool m_groupsByEvent = true;
    Mode m_mode = Mode::normal;
};

} // namespace markora
