/*
 * Builds the three kinds of undoable change to an AnnotationStore and applies them. Each is
 * applied as one undo group holding the store edit and its inverse. An add's inverse is a remove
 * of the same mark and the reverse, so undo and redo alternate between the two. A clear's inverse
 * goes through AnnotationStore::restore, which registers the clear again.
 */
#include "model/DrawingAction.h"

#include "model/AnnotationStore.h"
#include "model/UndoManager.h"

namespace markora {

DrawingAction DrawingAction::add(Annotation annotation) {
    return DrawingAction(Kind::add, std::move(annotation));
}

DrawingAction DrawingAction::remove(Annotation annotation) {
    return DrawingAction(Kind::remove, std::move(annotation));
}

DrawingAction DrawingAction::clear(std::vector<Annotation> previous) {
    return DrawingAction(Kind::clear, std::move(previous));
}

void DrawingAction::apply(AnnotationStore& store, UndoManager& undo) const {
    // Grouping by event is switched off before the explicit group below, and nothing here switches
    // it back on.
    if (undo.groupsByEvent())
        undo.setGroupsByEvent(false);
    undo.beginUndoGrouping();
    switch (m_kind) {
    case Kind::add: {
        const Annotation& mark = annotation();
        store.append(mark);
        // The mark is captured by value, so the inverse keeps its own copy after this action is
        // gone.
        undo.registerUndo<AnnotationStore>(&store, [&undo, mark](AnnotationStore& target) {
            DrawingAction::remove(mark).apply(target, undo);
        });
        break;
    }
    case Kind::remove: {
        const Annotation& mark = annotation();
        store.removeId(mark.id());
        undo.registerUndo<AnnotationStore>(&store, [&undo, mark](AnnotationStore& target) {
            DrawingAction::add(mark).apply(target, undo);
        });
        break;
    }
    case Kind::clear: {
        // The cleared list comes from the action's payload, not from the store, so the payload
        // must hold the list the store had.
        store.setAnnotations({});
        undo.registerUndo<AnnotationStore>(
            &store, [&undo, list = clearedAnnotations()](AnnotationStore& target) {
                target.restore(list, undo);
            });
        break;
    }
    }
    undo.endUndoGrouping();
}

} // namespace markora
