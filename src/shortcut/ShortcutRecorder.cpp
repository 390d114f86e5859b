/*
 * Provides the recorder widget: a custom-painted field that captures a key combination and hands
 * it to a ShortcutRecorderTarget. recorder::stepFor classifies each key press, and
 * ShortcutRecorder::handleKey acts on the result. The inner Field widget holds the keyboard while
 * recording, forwards key presses to handleKey and ends recording when it loses focus. m_recording
 * is changed only through setRecordingState, which also tells the target, so the target releases
 * its grab exactly while the user types. Each outcome of recordShortcut becomes a message under
 * the field, and refresh repaints the field and shows or hides the clear button.
 */
#include "shortcut/ShortcutRecorder.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace markora {
namespace recorder {

bool isFunctionKey(int qtKey) {
    // Relies on Qt's values for F1 to F35 being consecutive, so one range test covers all of them.
    return qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35;
}

// Modifier and lock keys on their own keep recording, so the user can press Ctrl before A. Escape,
// Backspace and Delete act as commands only when pressed without a modifier. Function keys record
// even when pressed alone, as with F5. Otherwise at least Ctrl, Alt or Meta is needed, so Shift+A
// asks for a modifier while Ctrl+Escape records.
Step stepFor(int qtKey, Qt::KeyboardModifiers modifiers) {
    switch (qtKey) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_unknown:
        return Step::keepRecording;
    default:
        break;
    }
    // Keeps only the four modifiers a shortcut can carry; the keypad bit and others do not count
    // as held.
    const Qt::KeyboardModifiers held =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (held == Qt::NoModifier) {
        if (qtKey == Qt::Key_Escape)
            return Step::cancel;
        if (qtKey == Qt::Key_Backspace || qtKey == Qt::Key_Delete)
            return Step::clear;
    }
    if (isFunctionKey(qtKey))
        return Step::record;
    if (held & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return Step::record;
    return Step::needsModifier;
}

} // namespace recorder

namespace {
const QString recordingText = QStringLiteral("Type shortcut…");
const QString emptyText = QStringLiteral("Record Shortcut");
// The clear button's position and the text margins in the Field are derived from these sizes, so
// they must change together.
constexpr int fieldWidth = 170;
constexpr int fieldHeight = 24;
} // namespace

// The field itself: takes the keyboard while recording, including keys that would
// otherwise be shortcuts of the application or move the focus.
class ShortcutRecorder::Field : public QWidget {
public:
    explicit Field(ShortcutRecorder& recorder)
        : QWidget(&recorder)
        , m_recorder(recorder) {
        // StrongFocus lets both Tab and a click focus the field, so recording can start from the
        // keyboard too.
        setFocusPolicy(Qt::StrongFocus);
        setFixedSize(fieldWidth, fieldHeight);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QStringLiteral("Toggle annotating shortcut"));
    }

protected:
    bool event(QEvent* event) override {
        // Accepting ShortcutOverride makes Qt deliver the combination as a key press to this field
        // instead of triggering an application shortcut with the same keys.
        if (event->type() == QEvent::ShortcutOverride && m_recorder.isRecording()) {
            event->accept();
            return true;
        }
        return QWidget::event(event);
    }
    bool focusNextPrevChild(bool next) override {
        // Returning false while recording keeps Tab and Backtab from moving focus, so they reach
        // keyPressEvent and stepFor like any other key.
        return m_recorder.isRecording() ? false : QWidget::focusNextPrevChild(next);
    }
    void mousePressEvent(QMouseEvent*) override {
        setFocus(Qt::MouseFocusReason);
        // A click during recording only clears the message; setRecordingState ignores the repeat.
        m_recorder.startRecording();
    }
    void keyPressEvent(QKeyEvent* event) override {
        // Keys that handleKey does not take get Qt's default handling. This applies only outside
        // recording, and only to keys other than Space or Return.
        if (!m_recorder.handleKey(event->key(), event->modifiers()))
            QWidget::keyPressEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override {
        // Losing focus ends recording, so the target's grab comes back when the user clicks
        // elsewhere.
        m_recorder.stopRecording();
        QWidget::focusOutEvent(event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the one-pixel border on pixel centres, so antialiasing draws
        // it sharp.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QPalette& colors = palette();
        painter.setPen(QPen(m_recorder.isRecording() ? colors.color(QPalette::Highlight)
                                                     : colors.color(QPalette::Mid),
                            m_recorder.isRecording() ? 1.6 : 1.0));
        painter.setBrush(colors.color(QPalette::Base));
        painter.drawRoundedRect(box, 6, 6);
        const QString text = m_recorder.fieldText();
        // The text is dimmed as a placeholder both while recording and when there is no shortcut.
        const bool placeholder = text == emptyText || m_recorder.isRecording();
        painter.setPen(placeholder ? colors.color(QPalette::PlaceholderText)
                                   : colors.color(QPalette::Text));
        // Room on the right for the clear button.
        painter.drawText(rect().adjusted(8, 0, -22, 0), Qt::AlignCenter, text);
    }

private:
    ShortcutRecorder& m_recorder;
};

ShortcutRecorder::ShortcutRecorder(ShortcutRecorderTarget& target, QWidget* parent)
    : QWidget(parent)
    , m_target(target) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    // The field is created before the clear button because the button is its child and is drawn
    // inside the field's box.
    m_field = new Field(*this);
    column->addWidget(m_field, 0, Qt::AlignRight);

    m_clear = new QToolButton(m_field);
    m_clear->setText(QStringLiteral("×"));
    m_clear->setToolTip(QStringLiteral("Clear shortcut"));
    m_clear->setAutoRaise(true);
    // Clicking the button leaves keyboard focus where it was; clearShortcut ends recording by
    // itself.
    m_clear->setFocusPolicy(Qt::NoFocus);
    m_clear->setFixedSize(18, 18);
    // With the field 170 by 24, the button sits at x = 149 and y = (24 − 18) / 2 = 3; the text
    // rectangle leaves 22 px on the right for it.
    m_clear->move(fieldWidth - 21, (fieldHeight - 18) / 2);
    connect(m_clear, &QToolButton::clicked, this, [this] { clearShortcut(); });

    m_message = new QLabel(this);
    m_message->setAlignment(Qt::AlignRight);
    QPalette warning = m_message->palette();
    warning.setColor(QPalette::WindowText, QColor(215, 58, 45));
    m_message->setPalette(warning);
    QFont small = m_message->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_message->setFont(small);
    // Hidden until setMessage gets non-empty text; message() relies on the hidden state rather
    // than the text.
    m_message->hide();
    column->addWidget(m_message, 0, Qt::AlignRight);
    // Sets the clear button's visibility from the target's current shortcut before the widget is
    // first shown.
    refresh();
}

QWidget* ShortcutRecorder::field() const {
    return m_field;
}

ShortcutRecorder::~ShortcutRecorder() {
    // Without this, a recorder destroyed mid-recording would leave the target with its grab
    // released.
    if (m_recording)
        m_target.setRecording(false);
}

QString ShortcutRecorder::textFor(const std::optional<QKeyCombination>& keys) {
    if (!keys)
        return emptyText;
    // NativeText uses the platform's own spelling for display, unlike the PortableText form used
    // in messages.
    return QKeySequence(*keys).toString(QKeySequence::NativeText);
}

QString ShortcutRecorder::fieldText() const {
    return m_recording ? recordingText : textFor(m_target.currentShortcut());
}

QString ShortcutRecorder::message() const {
    // A hidden label reports empty even if it still holds old text.
    return m_message->isHidden() ? QString() : m_message->text();
}

void ShortcutRecorder::setMessage(const QString& text) {
    m_message->setText(text);
    m_message->setVisible(!text.isEmpty());
}

void ShortcutRecorder::setRecordingState(bool recording) {
    // Repeats are ignored, so the target's setRecording is called only on a real change.
    if (m_recording == recording)
        return;
    m_recording = recording;
    m_target.setRecording(recording);
    refresh();
}

void ShortcutRecorder::startRecording() {
    setMessage({});
    setRecordingState(true);
}

void ShortcutRecorder::stopRecording() {
    setRecordingState(false);
}

void ShortcutRecorder::clearShortcut() {
    // Recording ends first so the target restores its grab before storing the cleared state. The
    // outcome is not shown, since clearing passes none and no key can be refused.
    setRecordingState(false);
    m_target.recordShortcut(std::nullopt);
    setMessage({});
    refresh();
}

void ShortcutRecorder::refresh() {
    // The clear button is hidden while recording and when no shortcut is in force.
    m_clear->setVisible(!m_recording && m_target.currentShortcut().has_value());
    m_field->update();
}

bool ShortcutRecorder::handleKey(int qtKey, Qt::KeyboardModifiers modifiers) {
    // Returns true for every key while recording, so no key press escapes to default handling
    // then.
    if (!m_recording) {
        // Space or Return on the focused field starts recording, as a click does.
        if (qtKey == Qt::Key_Space || qtKey == Qt::Key_Return) {
            startRecording();
            return true;
        }
        return false;
    }
    switch (recorder::stepFor(qtKey, modifiers)) {
    case recorder::Step::keepRecording:
        return true;
    case recorder::Step::needsModifier:
        setMessage(QStringLiteral("Add Ctrl, Alt or Super, or use a function key"));
        return true;
    case recorder::Step::cancel:
        stopRecording();
        return true;
    case recorder::Step::clear:
        clearShortcut();
        return true;
    case recorder::Step::record:
        break;
    }
    // Uses the same four-modifier mask as stepFor, so the combination handed on never carries the
    // keypad bit.
    const Qt::KeyboardModifiers held =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Recording ends first, so that the previous shortcut is back in force when the new
    // one is refused.
    setRecordingState(false);
    // After each outcome, refresh shows the combination now in force: the new one if accepted,
    // otherwise the previous one.
    switch (m_target.recordShortcut(QKeyCombination(held, Qt::Key(qtKey)))) {
    case ShortcutRecorderTarget::Outcome::accepted:
        setMessage({});
        break;
    case ShortcutRecorderTarget::Outcome::heldByAnotherClient:
        setMessage(QStringLiteral("Used by another application"));
        break;
    case ShortcutRecorderTarget::Outcome::unsupportedKey:
        setMessage(QStringLiteral("This key cannot be used for a shortcut"));
        break;
    }
    refresh();
    return true;
}

} // namespace markora
