/*
 * Builds the update window from two labels, a notes view, a progress bar and two buttons, and
 * refreshes them all from each UpdateStatus passed to show. The primary button has no fixed
 * action: at each click it reads the controller's current phase, so it installs when an update is
 * available, cancels a check or download, and otherwise only hides. The secondary button only
 * hides, and it is shown only for an available update. The window is raised and given the keyboard
 * only when show finds it hidden.
 */
#include "update/UpdateDialog.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace markora::update {

using Phase = UpdateStatus::Phase;

// Every widget gets the dialog as parent, so Qt deletes them along with it.
UpdateDialog::UpdateDialog(UpdateController& controller, QWidget* parent)
    : QDialog(parent)
    , m_controller(controller)
    , m_title(new QLabel(this))
    , m_detail(new QLabel(this))
    , m_notes(new QPlainTextEdit(this))
    , m_progress(new QProgressBar(this))
    , m_primary(new QPushButton(this))
    , m_secondary(new QPushButton(this)) {
    setWindowTitle(QStringLiteral("Software Update"));
    setWindowIcon(QIcon(QStringLiteral(":/markora/icons/markora.svg")));
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    // The title is 15% larger than the label's default, e.g. 10 pt becomes 11.5 pt.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.15);
    m_title->setFont(titleFont);
    m_title->setWordWrap(true);
    m_detail->setWordWrap(true);
    // What it says may come from elsewhere (a server's error): shown as it is, never as markup.
    m_detail->setTextFormat(Qt::PlainText);
    m_notes->setReadOnly(true);
    m_notes->setMinimumHeight(120);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_secondary);
    buttons->addWidget(m_primary);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_detail);
    // Stretch factor 1 gives any extra height to the notes, not to the labels or buttons.
    layout->addWidget(m_notes, 1);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);
    setMinimumWidth(420);

    connect(m_primary, &QPushButton::clicked, this, [this] {
        // The same phase split as the label text in show, so the button does what its label says.
        switch (m_controller.status().phase) {
        case Phase::available:
            m_controller.installAndRestart();
            break;
        case Phase::checking:
        case Phase::downloading:
            // The window goes away along with the cancelled work instead of waiting for a further
            // status.
            m_controller.cancel();
            hide();
            break;
        default:
            hide();
        }
    });
    connect(m_secondary, &QPushButton::clicked, this, &QDialog::hide);
}

void UpdateDialog::show(const UpdateStatus& status) {
    m_title->setText(status.title);
    m_detail->setText(status.detail);
    m_detail->setVisible(!status.detail.isEmpty());
    m_notes->setPlainText(status.notes);
    m_notes->setVisible(!status.notes.isEmpty());

    // Checking and restarting have no measurable progress, so they get a bar that only shows
    // activity.
    const bool busy = status.phase == Phase::checking || status.phase == Phase::restarting;
    const bool downloading = status.phase == Phase::downloading;
    m_progress->setVisible(busy || downloading);
    if (downloading && status.total > 0) {
        m_progress->setRange(0, 1000);
        // Per-mille steps on a qint64 product: 256 MiB received of 512 MiB gives 500, and the
        // product cannot overflow before the cast.
        m_progress->setValue(static_cast<int>(status.received * 1000 / status.total));
    } else {
        // Also covers a download of unknown total (total 0), where dividing would be by zero.
        m_progress->setRange(0, 0); // busy, without a known end
    }

    // Only a portable update offers "Later"; a package update gets just OK.
    m_secondary->setVisible(status.phase == Phase::available);
    m_secondary->setText(QStringLiteral("Later"));
    switch (status.phase) {
    case Phase::available:
        m_primary->setText(QStringLiteral("Install and Restart"));
        break;
    case Phase::checking:
    case Phase::downloading:
        m_primary->setText(QStringLiteral("Cancel"));
        break;
    default:
        m_primary->setText(QStringLiteral("OK"));
    }
    // There is nothing to cancel or dismiss while the new copy takes over.
    m_primary->setEnabled(status.phase != Phase::restarting);
    m_primary->setDefault(true);
    // Refits the window after labels or notes were shown or hidden.
    adjustSize();
    // Progress arrives many times a second while downloading; taking the keyboard at each
    // step would pull it away from whatever the user went on to do meanwhile.
    if (!isVisible()) {
        QDialog::show();
        bringForward();
    }
}

void UpdateDialog::bringForward() {
    raise();
    activateWindow();
}

} // namespace markora::update
