#include "model/AnnotationStore.h"

#include "model/DrawingAction.h"
#include "model/UndoManager.h"

namespace markora {

void AnnotationStore::restore(std::vector<Annotation> list, UndoManager& undo) {
    setAnnotations(list);
    undo.registerUndo<AnnotationStore>(this, [&undo, list](AnnotationStore& store) {
        DrawingAction::clear(list).apply(store, undo);
    });
}

void AnnotationStore::setAnnotations(std::vector<Annotation> list) {
    m_annotations = std::move(list);
    ++m_revision;
}

void AnnotationStore::append(Annotation annotation) {
    m_annotations.push_back(std::move(annotation));
    ++m_revision;
}

void AnnotationStore::removeId(const QUuid& id) {
    std::erase_if(m_annotations, [&](const Annotation& a) { return a.id() == id; });
    ++m_revision;
}

} // namespace markora
