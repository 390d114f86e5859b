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

void AnnotationStore::adoptSaved(std::vector<Annotation> list) {
    if (!m_annotations.empty() || list.empty())
        return;
    setAnnotations(std::move(list));
}

void AnnotationStore::setAnnotations(std::vector<Annotation> list) {
    m_annotations = std::move(list);
    changed();
}

void AnnotationStore::append(Annotation annotation) {
    m_annotations.push_back(std::move(annotation));
    changed();
}

void AnnotationStore::removeId(const QUuid& id) {
    std::erase_if(m_annotations, [&](const Annotation& a) { return a.id() == id; });
    changed();
}

void AnnotationStore::changed() {
    ++m_revision;
    if (m_changed)
        m_changed();
}

} // namespace markora
