#pragma once

#include "model/Annotation.h"

#include <variant>
#include <vector>

namespace markora {

class AnnotationStore;
class UndoManager;

// One undoable change to a canvas's list of marks.
class DrawingAction {
public:
    enum class Kind { add, remove, clear };

    static DrawingAction add(Annotation annotation);
    static DrawingAction remove(Annotation annotation);
    static DrawingAction clear(std::vector<Annotation> previous);

    Kind kind() const { return m_kind; }
    // The mark of `add` and `remove`.
    const Annotation& annotation() const { return std::get<Annotation>(m_payload); }
    // The list as it was before `clear`.
    const std::vector<Annotation>& clearedAnnotations() const {
        return std::get<std::vector<Annotation>>(m_payload);
    }

    // Performs the change on `store` and records its inverse in `undo` as one step.
    void apply(AnnotationStore& store, UndoManager& undo) const;

private:
    DrawingAction(Kind kind, std::variant<Annotation, std::vector<Annotation>> payload)
        : m_kind(kind)
        , m_payload(std::move(payload)) {}

    Kind m_kind;
    std::variant<Annotation, std::vector<Annotation>> m_payload;
};

} // namespace markora
