#pragma once

#include "platform/Permissions.h"
#include "platform/TaskbarEntry.h"

#include <QWindow>

#include <utility>
#include <vector>

namespace markora::testing {

// Permissions the test grants and revokes at will.
class FakePermissions final : public platform::Permissions {
public:
    bool accessibility = true;
    bool screenRecording = true;
    int screenRecordingRequests = 0;
    QString accessibilityNotNeeded; // set: a desktop that has no such permission

    bool hasAccessibility() override { return accessibility; }
    QString accessibilityNotNeededReason() override { return accessibilityNotNeeded; }
    bool hasScreenRecording() override { return screenRecording; }
    void requestScreenRecording() override { ++screenRecordingRequests; }
    QString accessibilityAdvice() override {
        return accessibility ? QString() : QStringLiteral("no accessibility here");
    }
    QString screenRecordingAdvice() override {
        return screenRecording ? QString() : QStringLiteral("no screen recording here");
    }
};

// Records what each window was told about its task-bar entry.
class FakeTaskbarEntry final : public platform::TaskbarEntry {
public:
    std::vector<std::pair<QWindow*, bool>>* calls;
    explicit FakeTaskbarEntry(std::vector<std::pair<QWindow*, bool>>* journal)
        : calls(journal) {}
    void setShownInTaskbar(QWindow& window, bool shown) override {
        calls->emplace_back(&window, shown);
    }
};

} // namespace markora::testing
