#pragma once

#include <QAbstractButton>

#include <functional>
#include <optional>

namespace markora {

// One small toggle of the caption formatting bar: a letter ("B", "I", …) or a list icon,
// with a light background while its format is on. It never takes the keyboard focus, so
// a click leaves the focus in the caption's text.
class FormatPillButton : public QAbstractButton {
public:
    enum class Symbol { bulletList, numberedList };

    FormatPillButton(const QString& letter, bool italic, bool bold, QWidget* parent = nullptr);
    FormatPillButton(Symbol symbol, QWidget* parent = nullptr);

    std::function<void()> onClick;

    bool isActive() const { return m_active; }
    void setActive(bool active);

    QSize sizeHint() const override { return {26, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void configure();
    void drawSymbol(QPainter& painter) const;

    std::optional<Symbol> m_symbol;
    bool m_active = false;
};

} // namespace markora
