#pragma once

#include "model/SessionFormat.h"
#include "session/SessionFiles.h"
#include "session/UnclaimedMarks.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <functional>
#include <vector>

namespace markora {

class CanvasView;

// Keeps the marks of every display on disk while Markora runs, so that a crash, a forced
// end or a relaunch loses nothing: each change is written shortly after it happens, on a
// worker thread, and the next launch puts the marks back on the display they were drawn on.
// A normal end forgets them, so that an ordinary launch starts with empty displays, but
// for the marks of a display that has not been back since: those wait for it a while.
// A write that fails is tried again on the next tick; marks too large for a file the next
// launch would read are not written, and the user hears so once. A display whose file a
// later Markora wrote keeps that file: its marks are not saved here, as the user hears at
// launch.
class SessionKeeper : public QObject {
public:
    struct DisplayCanvas {
        DisplayKey display;
        CanvasView* canvas;
    };

    explicit SessionKeeper(SessionFiles files,
                           std::function<void(const QString&)> warn = &SessionKeeper::toStderr);
    ~SessionKeeper() override;

    // How long after a change its display is written; changes within it go in one write.
    void setSaveDelay(std::chrono::milliseconds delay) { m_saveTimer.setInterval(delay); }
    // Where the time of a save, and the age of saved marks, come from.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

    // What the user should hear about their drawings, in a few words; set by the owner.
    std::function<void(const QString& message)> onShowMessage;

    // Reads what an earlier run left behind. True when some of it belongs to one of
    // `displays`, which will get it back with their next canvases.
    bool loadSaved(const std::vector<DisplayKey>& displays);
    // The overlay has made new canvases: each takes the saved marks of its display, if
    // any, and from now on its changes are kept.
    void canvasesBuilt(const std::vector<DisplayCanvas>& canvases);

    // Hands every unsaved change to the writer at once, without waiting for it.
    void saveNow();
    // Blocks until everything handed to the writer is on disk.
    void waitForWrites();
    // Before a relaunch: everything written, and kept for the new instance.
    void keepForRelaunch();
    // A normal end: the saved session is removed, unless it is kept for a relaunch; marks
    // still waiting for their display stay.
    void endSession();

    // Marks read at launch whose display has not appeared (yet).
    const std::vector<DisplayMarks>& unclaimed() const { return m_unclaimed.marks(); }

    static void toStderr(const QString& line);

private:
    struct Tracked {
        DisplayKey display;
        QPointer<CanvasView> canvas;
        // The revision last handed to the writer.
        quint64 savedRevision;
        // The user has heard that this display's marks are too large to save.
        bool toldTooLarge = false;
    };

    void changed();
    void enqueueWrite(DisplayMarks marks, quint64 revision);
    void writeFinished(const DisplayKey& display, quint64 revision,
                       SessionFiles::WriteOutcome outcome);

    SessionFiles m_files;
    std::function<void(const QString&)> m_warn;
    std::function<QDateTime()> m_now = &QDateTime::currentDateTimeUtc;
    UnclaimedMarks m_unclaimed;
    std::vector<Tracked> m_tracked;
    QTimer m_saveTimer;
    bool m_keep = false;
    bool m_ended = false;
    bool m_toldWriteFailed = false;
    // One writer thread, so that writes of a display land in the order they were made.
    QThreadPool m_writer;
};

} // namespace markora
