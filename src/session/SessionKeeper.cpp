#include "session/SessionKeeper.h"

#include "canvas/CanvasView.h"
#include "platform/Relaunch.h"

#include <algorithm>
#include <atomic>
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
    m_unclaimed = m_files.readAll(m_warn);
    return std::any_of(m_unclaimed.begin(), m_unclaimed.end(), [&](const DisplayMarks& saved) {
        return std::find(displays.begin(), displays.end(), saved.display) != displays.end();
    });
}

void SessionKeeper::canvasesBuilt(const std::vector<DisplayCanvas>& canvases) {
    // The canvases they replace are gone with their marks: what is on disk must follow.
    std::vector<Tracked> before = std::move(m_tracked);
    m_tracked.clear();
    for (const DisplayCanvas& entry : canvases) {
        AnnotationStore& store = entry.canvas->store();
        const auto saved =
            std::find_if(m_unclaimed.begin(), m_unclaimed.end(),
                         [&](const DisplayMarks& m) { return m.display == entry.display; });
        quint64 savedRevision = neverSaved;
        if (saved != m_unclaimed.end()) {
            store.adoptSaved(std::move(saved->annotations));
            m_unclaimed.erase(saved);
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
            enqueueWrite({old.display, {}});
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
        enqueueWrite({tracked.display, store.annotations()});
    }
}

void SessionKeeper::enqueueWrite(DisplayMarks marks) {
    auto job = std::make_shared<DisplayMarks>(std::move(marks));
    m_writer.start([files = m_files, warn = m_warn, job] {
        static std::atomic<bool> warned{false};
        if (files.write(*job) != SessionFiles::WriteOutcome::written && !warned.exchange(true))
            warn(QStringLiteral("markora: cannot save the drawings in %1; they will not survive "
                                "a crash")
                     .arg(files.folder()));
    });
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
        m_files.removeAll();
}

} // namespace markora
