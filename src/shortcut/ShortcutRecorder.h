#pragma once

#include "shortcut/ShortcutRecorderTarget.h"

#include <QWidget>

class QLabel;
class QToolButton;

namespace markora {

namespace recorder {

// What one key press does while the recorder records.
enum class Step {
    keepRecording, // a modifier on its own: the combination is not complete yet
    needsModifier, // a plain key: a shortcut needs Ctrl, Alt or Super
    cancel,        // Escape: the stored shortcut stays
    clear,         // Backspace or Delete: the shortcut is turned off
    record,        // a complete combination
};

bool isFunctionKey(int qtKey);
Step stepFor(int qtKey, Qt::KeyboardModifiers modifiers);

} // namespace recorder

// The field that shows and records the "Toggle annotating" shortcut: a click starts
// recording, the next complete combination is stored, Escape cancels, Backspace or
// Delete (or the clear button) turns the shortcut off. A refused combination is reported
// below the field.
class ShortcutRecorder : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutRecorder(ShortcutRecorderTarget& target, QWidget* parent = nullptr);
    ~ShortcutRecorder() override;

    bool isRecording() const { return m_recording; }
    QString fieldText() const;
    QString message() const;
    QWidget* field() const;
    QToolButton* clearButton() const { return m_clear; }

    void startRecording();
    void stopRecording();
    void clearShortcut();
    // Shows the stored shortcut again, e.g. after it changed elsewhere.
    void refresh();

    // Handles a key press typed into the field; returns whether it was taken.
    bool handleKey(int qtKey, Qt::KeyboardModifiers modifiers);

    static QString textFor(const std::optional<QKeyCombination>& keys);

private:
    class Field;
    void setMessage(const QString& text);
    void setRecordingState(bool recording);

    ShortcutRecorderTarget& m_target;
    Field* m_field = nullptr;
    QToolButton* m_clear = nullptr;
    QLabel* m_message = nullptr;
    bool m_recording = false;
};

} // namespace markora
