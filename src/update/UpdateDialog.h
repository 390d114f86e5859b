#pragma once

#include "update/UpdateController.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace markora::update {

// The window of a running or finished update check: progress while checking and
// downloading, then the result with the buttons that fit it.
class UpdateDialog : public QDialog {
    Q_OBJECT
public:
    explicit UpdateDialog(UpdateController& controller, QWidget* parent = nullptr);

    // Shows the status. The window comes forward (and takes the keyboard) only when it
    // opens; later steps change it where it is.
    void show(const UpdateStatus& status);
    // Raises the window and gives it the keyboard, for when the user turns to it.
    void bringForward();

    QLabel* titleLabel() const { return m_title; }
    QLabel* detailLabel() const { return m_detail; }
    QPlainTextEdit* notesView() const { return m_notes; }
    QProgressBar* progressBar() const { return m_progress; }
    QPushButton* primaryButton() const { return m_primary; }
    QPushButton* secondaryButton() const { return m_secondary; }

private:
    UpdateController& m_controller;
    QLabel* m_title;
    QLabel* m_detail;
    QPlainTextEdit* m_notes;
    QProgressBar* m_progress;
    QPushButton* m_primary;
    QPushButton* m_secondary;
};

} // namespace markora::update
