#pragma once

#include "platform/DisplayProbes.h"
#include "platform/ForeignWindows.h"
#include "platform/SyntheticKeys.h"

#include <QString>

#include <optional>
#include <vector>

namespace markora::testing {

// Stand-ins for the display services, recording what was asked of them in one journal so
// that tests can check the order of effects.
struct FakeJournal {
    std::vector<QString> entries;
};

class FakeDisplayProbes final : public platform::DisplayProbes {
public:
    bool compositor = true;
    bool trusted = true;
    bool hasCompositor() override { return compositor; }
    bool isTrusted() override { return trusted; }
};

class FakeForeignWindows final : public platform::ForeignWindows {
public:
    explicit FakeForeignWindows(FakeJournal& journal)
        : m_journal(journal) {}
    std::optional<platform::ForeignWindow> under;
    QPoint lastQuery;
    std::optional<platform::ForeignWindow> windowAt(QPoint point) override {
        lastQuery = point;
        return under;
    }
    void activate(const platform::ForeignWindow& window) override {
        m_journal.entries.push_back(QStringLiteral("activate %1").arg(window.window));
    }

private:
    FakeJournal& m_journal;
};

class FakeSyntheticKeys final : public platform::SyntheticKeys {
public:
    explicit FakeSyntheticKeys(FakeJournal& journal)
        : m_journal(journal) {}
    bool sendKey(std::uint32_t keysym, bool isPress) override {
        m_journal.entries.push_back(
            QStringLiteral("key %1 %2").arg(keysym, 0, 16).arg(isPress ? "down" : "up"));
        return true;
    }

private:
    FakeJournal& m_journal;
};

} // namespace markora::testing
