#include "session/SessionKeeper.h"

#include "canvas/CanvasView.h"
#include "platform/Relaunch.h"

#include <QLocale>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>

namespace markora {
namespace {

constexpr auto defaultSaveDelay = std::chrono::milliseconds(400);
// A revision no store has, so that a new canvas is written on the first save.
constexpr quint64 neverSaved = std::numeric_limits<quint64>::max();

} // namespace

void SessionKeeper::toStderr(const QString& line) {
    std::fprintf(stderr, "%s\n", qPrintable(line));
    std::fflush(stderr);
}

SessionKeeper::SessionKeeper(SessionFiles files, std::function<void(const QString&)> warn)
    : m_files(std::move(files))
    , m_warn(std::move(warn)) {
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(defaultSaveDelay);
    connect(&m_saveTimer, &QTimer::timeout, this, &SessionKeeper::saveNow);
    m_writer.setMaxThreadCount(1);
    m_writer.setExpiryTimeout(-1);
}

SessionKeeper::~SessionKeeper() {
    for (Tracked& tracked : m_tracked)
        if (tracked.canvas)
            tracked.canvas->store().setChangeHandler({});
    m_writer.waitForDone();
}

bool SessionKeeper::loadSaved(const std::vector<DisplayKey>& displays) {
    m_unclaimed.load(m_files, displays, m_now(), m_warn);
    if (!m_files.laterVersionFiles().isEmpty() && onShowMessage)
        onShowMessage(QStringLiteral("Drawings saved by a newer Markora are kept for it"));
    return m_unclaimed.anyFor(displays);
}

void SessionKeeper::canvasesBuilt(const std::vector<DisplayCanvas>& canvases) {
    // The canvases they replace are gone with their marks: what is on disk must follow.
    std::vector<Tracked> before = std::move(m_tracked);
    m_tracked.clear();
    for (const DisplayCanvas& entry : canvases) {
        AnnotationStore& store = entry.canvas->store();
        quint64 savedRevision = neverSaved;
        if (std::optional<std::vector<Annotation>> saved = m_unclaimed.claim(entry.display)) {
            store.adoptSaved(std::move(*saved));
            savedRevision = store.revision();
            entry.canvas->update();
        }
        store.setChangeHandler([this] { changed(); });
        m_tracked.push_back({entry.display, entry.canvas, savedRevision});
    }
    for (const Tracked& old : before) {
        const bool stays = std::any_of(m_tracked.begin(), m_tracked.end(),
                                       [&](const Tracked& t) { return t.display == old.display; });
        if (!stays)
            enqueueWrite({old.display, {}}, neverSaved);
    }
    changed();
}

void SessionKeeper::changed() {
    if (!m_ended && !m_saveTimer.isActive())
        m_saveTimer.start();
}

void SessionKeeper::saveNow() {
    m_saveTimer.stop();
    if (m_ended)
        return;
    for (Tracked& tracked : m_tracked) {
        if (!tracked.canvas)
            continue;
        const AnnotationStore& store = tracked.canvas->store();
        if (store.revision() == tracked.savedRevision)
            continue;
        tracked.savedRevision = store.revision();
        // The only work on this thread: a copy of the list for the writer.
        enqueueWrite({tracked.display, store.annotations(), m_now()}, tracked.savedRevision);
    }
}

void SessionKeeper::enqueueWrite(DisplayMarks marks, quint64 revision) {
    auto job = std::make_shared<DisplayMarks>(std::move(marks));
    // The keeper waits for its writer before it goes, so `this` outlives the job; the answer
    // is dropped if the keeper has gone by the time it would arrive.
    m_writer.start([this, files = m_files, job, revision] {
        const SessionFiles::WriteOutcome outcome = files.write(*job);
        QMetaObject::invokeMethod(
            this,
            [this, display = job->display, revision, outcome] {
                writeFinished(display, revision, outcome);
            },
            Qt::QueuedConnection);
    });
}

void SessionKeeper::writeFinished(const DisplayKey& display, quint64 revision,
                                  SessionFiles::WriteOutcome outcome) {
    const auto tracked = std::find_if(m_tracked.begin(), m_tracked.end(),
                                      [&](const Tracked& t) { return t.display == display; });
    const bool current = tracked != m_tracked.end() && tracked->savedRevision == revision;
    switch (outcome) {
    case SessionFiles::WriteOutcome::written:
        if (current)
            tracked->toldTooLarge = false;
        return;
    case SessionFiles::WriteOutcome::leftForLaterVersion:
        // The user heard at launch; the later version's file stays as it is.
        return;
    case SessionFiles::WriteOutcome::tooLarge:
        // Writing the same marks again would fail the same way: the next change tries.
        if (!current || tracked->toldTooLarge || m_ended)
            return;
        tracked->toldTooLarge = true;
        m_warn(QStringLiteral("markora: the drawings on %1 are too large to save (over %2); "
                              "a restart would bring back the last ones that were saved")
                   .arg(display.name, QLocale::c().formattedDataSize(m_files.sizeLimit())));
        if (onShowMessage)
            onShowMessage(QStringLiteral("Too many drawings to save: a restart would bring "
                                         "back earlier ones"));
        return;
    case SessionFiles::WriteOutcome::failed:
        if (!m_toldWriteFailed) {
            m_toldWriteFailed = true;
            m_warn(QStringLiteral("markora: cannot save the drawings in %1; they will not "
                                  "survive a crash")
                       .arg(m_files.folder()));
        }
        // A full disk or a missing folder may mend without the user changing anything:
        // the display counts as unsaved, and the next tick tries again.
        if (current) {
            tracked->savedRevision = neverSaved;
            changed();
        }
        return;
    }
}

void SessionKeeper::waitForWrites() {
    m_writer.waitForDone();
}

void SessionKeeper::keepForRelaunch() {
    saveNow();
    waitForWrites();
    m_keep = true;
}

void SessionKeeper::endSession() {
    if (m_ended)
        return;
    // Whichever way the relaunch was asked for, the new instance gets the drawings.
    const bool keep = m_keep || platform::isRelaunching();
    if (!keep)
        m_saveTimer.stop();
    else
        saveNow();
    m_ended = true;
    waitForWrites();
    if (!keep)
        m_files.removeAll(m_unclaimed.waitingAt(m_now()));
}

} // namespace markora
