#pragma once

#include "model/Annotation.h"

#include <functional>
#include <optional>
#include <vector>

namespace markora {

class UndoManager;

// The committed marks of one canvas in drawing order: the first is drawn at the bottom.
// Changed only through DrawingAction::apply, so that every change is one undo step. Every
// mark it holds has pressures that fit its points (`fitPressures`), whoever built it.
class AnnotationStore {
public:
    const std::vector<Annotation>& annotations() const { return m_annotations; }

    // Undo handler of a clear: puts the saved list back and registers the clear again.
    void restore(std::vector<Annotation> list, UndoManager& undo);

    // Bumped on every change, so that views can tell when a cached picture is stale.
    quint64 revision() const { return m_revision; }

    // The change that made the current revision, so that a view that saw the revision
    // before can follow it instead of drawing every mark again.
    struct Change {
        enum class Kind { appended, removed, replaced };
        Kind kind = Kind::replaced;
        std::size_t index = 0;              // of the mark appended or removed
        std::optional<Annotation> removed;  // the mark taken out
        std::vector<Annotation> previous;   // the whole list before a replacement
    };
    const Change& lastChange() const { return m_lastChange; }

    // Marks kept from an earlier run, put in place of an empty list without an undo step:
    // the history starts fresh. Does nothing when marks are already there.
    void adoptSaved(std::vector<Annotation> list);

    // Called after every change, for whoever keeps a copy of the marks.
    void setChangeHandler(std::function<void()> handler) { m_changed = std::move(handler); }

private:
    friend class DrawingAction;
    void setAnnotations(std::vector<Annotation> list);
    void append(Annotation annotation);
    void removeId(const QUuid& id);

    std::vector<Annotation> m_annotations;
    void changed();

    quint64 m_revision = 0;
    Change m_lastChange;
    std::function<void()> m_changed;
};

} // namespace markora
