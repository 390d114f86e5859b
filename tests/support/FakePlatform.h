/*
 * Fake implementations of the platform interfaces, each with public fields that a test sets to
 * steer the answers and reads to check the calls. FakeForeignWindows and FakeSyntheticKeys write
 * text lines into one shared FakeJournal in call order, so a test can check, for example, that an
 * activation came before a key. The others keep their own counters, maps or last values.
 * FakeForeignWindows can hold back an activation's callback until the test runs it, and
 * FakeKeyMonitor and FakePointerTap keep their handlers so that a test can call them as the
 * display would.
 */
#pragma once

#include "platform/ClipboardOwner.h"
#include "platform/DisplayProbes.h"
#include "platform/ForeignWindows.h"
#include "platform/GlobalKeyMonitor.h"
#include "platform/PointerTap.h"
#include "platform/ReservedAreas.h"
#include "platform/ScreenGrabber.h"
#include "platform/SyntheticKeys.h"
#include "platform/WindowInputRegion.h"
#include "platform/WindowStacking.h"

#include <QHash>
#include <QImage>
#include <QMimeData>
#include <QString>
#include <QWindow>

#include <memory>
#include <optional>
#include <vector>

namespace markora::testing {

// Stand-ins for the display services, recording what was asked of them in one journal so
// that tests can check the order of effects.
struct FakeJournal {
    // Lines such as "activate 42", "focus own" or "key ff0d down", in the order the calls came.
    std::vector<QString> entries;
};

class FakeDisplayProbes final : public platform::DisplayProbes {
public:
    bool compositor = true;
    bool trusted = true;
    bool hasCompositor() override { return compositor; }
    bool isTrusted() override { return trusted; }
    // Read through routesPressesByInputRegion; false unless a test sets it.
    bool routedByRegion = false;
    bool routesPressesByInputRegion() override { return routedByRegion; }
};

class FakeForeignWindows final : public platform::ForeignWindows {
public:
    // Only a reference is kept, so the journal must outlive this object.
    explicit FakeForeignWindows(FakeJournal& journal)
        : m_journal(journal) {}
    // Returned for any point; the point asked about is kept in lastQuery.
    std::optional<platform::ForeignWindow> under;
    QPoint lastQuery;
    std::optional<platform::ForeignWindow> windowAt(QPoint point) override {
        lastQuery = point;
        return under;
    }
    void activate(const platform::ForeignWindow& window,
                  std::function<void()> whenActive) override {
        m_journal.entries.push_back(QStringLiteral("activate %1").arg(window.window));
        // When held, the callback waits in pendingActivation and the journal already shows the
        // activation; otherwise it runs at once unless it is empty.
        if (holdActivation)
            pendingActivation = std::move(whenActive);
        else if (whenActive)
            whenActive();
    }
    // The window manager takes its time: the activation completes when the test says so.
    bool holdActivation = false;
    // Set only while holdActivation is true; a test calls it to finish the activation, and a later
    // held activation replaces it.
    std::function<void()> pendingActivation;
    void takeFocus(QWindow&) override { m_journal.entries.push_back(QStringLiteral("focus own")); }

private:
    FakeJournal& m_journal;
};

class FakeSyntheticKeys final : public platform::SyntheticKeys {
public:
    explicit FakeSyntheticKeys(FakeJournal& journal)
        : m_journal(journal) {}
    bool sendKey(std::uint32_t keysym, bool isPress) override {
        // The keysym is written in hex without a prefix, e.g. 0xff0d pressed gives "key ff0d
        // down"; each call reports success.
        m_journal.entries.push_back(
            QStringLiteral("key %1 %2").arg(keysym, 0, 16).arg(isPress ? "down" : "up"));
        return true;
    }

private:
    FakeJournal& m_journal;
};

class FakeInputRegion final : public platform::WindowInputRegion {
public:
    QHash<const QWindow*, QRegion> regions;
    void setInputRegion(QWindow& window, const QRegion& region) override {
        // insert replaces, so only the newest region of each window is kept.
        regions.insert(&window, region);
    }
};

class FakeStacking final : public platform::WindowStacking {
public:
    std::vector<const QWindow*> kept;
    int restacks = 0;
    void prepareFloatingWindow(QWindow&) override {}
    // push_back keeps every call, so a window kept above twice appears twice; the layer is
    // ignored.
    void keepAbove(QWindow& window, platform::StackingLayer) override { kept.push_back(&window); }
    // std::erase removes every copy of the window.
    void forget(QWindow& window) override { std::erase(kept, &window); }
    void restack() override { ++restacks; }
};

class FakeKeyMonitor final : public platform::GlobalKeyMonitor {
public:
    Handler handler;
    bool start(Handler h) override {
        handler = std::move(h);
        return true;
    }
    void stop() override { handler = nullptr; }
    // Running means a handler is set: true after start, false after stop.
    bool isRunning() const override { return static_cast<bool>(handler); }
};

class FakeScreenGrabber final : public platform::ScreenGrabber {
public:
    int grabs = 0;
    // Each call counts and returns a new 8×8 image filled with one colour.
    QImage grab(QScreen&) override {
        ++grabs;
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        return image;
    }
};

// Keeps what was offered, as the clipboard would.
class FakeClipboardOwner final : public platform::ClipboardOwner {
public:
    std::unique_ptr<QMimeData> offered;
    // The data is owned here; a new offer deletes the one before.
    void offer(QMimeData* data) override { offered.reset(data); }
};

class FakeReservedAreas final : public platform::ReservedAreas {
public:
    QRegion strips;
    QRegion reserved() override { return strips; }
    // The handler is dropped, so no change is ever announced.
    void setChangeHandler(std::function<void()>) override {}
};

// Records the published rules; tests hand it the events the display would.
class FakePointerTap final : public platform::PointerTap {
public:
    Handler handler;
    std::shared_ptr<const platform::PressRule> rule;
    int publications = 0;
    bool install(Handler h) override {
        handler = std::move(h);
        return true;
    }
    void uninstall() override { handler = nullptr; }
    bool isInstalled() const override { return static_cast<bool>(handler); }
    void publish(std::shared_ptr<const platform::PressRule> r) override {
        rule = std::move(r);
        ++publications;
    }
    // Ids count up from 1 per call; the cursor itself is ignored.
    std::uint32_t makeCursor(const QCursor&) override { return ++cursors; }
    std::uint32_t cursors = 0;
};

} // namespace markora::testing
