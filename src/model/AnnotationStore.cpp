/*
 * Holds a canvas's marks and performs the raw edits that DrawingAction drives: replace the whole
 * list, append one mark, or remove one by id. Each edit fits a mark's pressures as it enters. It
 * records in m_lastChange what it did, so a view can follow the change. It then calls changed,
 * which bumps the revision and runs the change handler. restore is the undo side of a clear: it
 * puts the list back and registers a clear of that same list as its own undo.
 */
#include "model/AnnotationStore.h"

#include "model/DrawingAction.h"
#include "model/UndoManager.h"

#include <algorithm>

namespace markora {

void AnnotationStore::restore(std::vector<Annotation> list, UndoManager& undo) {
    setAnnotations(list);
    // The handler captures `undo` by reference, so the UndoManager must outlive this registration;
    // `list` is captured by value and kept for the next clear.
    undo.registerUndo<AnnotationStore>(this, [&undo, list](AnnotationStore& store) {
        DrawingAction::clear(list).apply(store, undo);
    });
}

void AnnotationStore::adoptSaved(std::vector<Annotation> list) {
    // Saved marks never overwrite marks already present, and an empty saved list leaves both the
    // list and the revision untouched.
    if (!m_annotations.empty() || list.empty())
        return;
    setAnnotations(std::move(list));
}

void AnnotationStore::setAnnotations(std::vector<Annotation> list) {
    for (Annotation& mark : list)
        fitPressures(mark);
    // The old list moves into the change record so a view can compare against it; it is replaced
    // on the next line.
    m_lastChange = {Change::Kind::replaced, 0, std::nullopt, std::move(m_annotations)};
    m_annotations = std::move(list);
    changed();
}

void AnnotationStore::append(Annotation annotation) {
    fitPressures(annotation);
    m_annotations.push_back(std::move(annotation));
    m_lastChange = {Change::Kind::appended, m_annotations.size() - 1, std::nullopt, {}};
    changed();
}

void AnnotationStore::removeId(const QUuid& id) {
    const auto found = std::find_if(m_annotations.begin(), m_annotations.end(),
                                    [&](const Annotation& a) { return a.id() == id; });
    if (found == m_annotations.end()) {
        // No mark had this id: the change is recorded as a replacement with no previous list, and
        // the revision still advances.
        m_lastChange = {Change::Kind::replaced, 0, std::nullopt, {}};
    } else {
        const auto index = std::size_t(found - m_annotations.begin());
        // The mark is moved out before erase, so the change record owns it and erase only drops
        // the emptied slot.
        m_lastChange = {Change::Kind::removed, index, std::move(*found), {}};
        m_annotations.erase(found);
        // Ids are unique in practice; should one repeat, the view repaints everything.
        if (std::any_of(m_annotations.begin(), m_annotations.end(),
                        [&](const Annotation& a) { return a.id() == id; })) {
            // A second mark with the same id is also removed, and the change falls back to a
            // replacement so the view redraws from scratch.
            std::erase_if(m_annotations, [&](const Annotation& a) { return a.id() == id; });
            m_lastChange = {Change::Kind::replaced, 0, std::nullopt, {}};
        }
    }
    changed();
}

void AnnotationStore::changed() {
    ++m_revision;
    if (m_changed)
        m_changed();
}

} // namespace markora
