#pragma once

#include "shared/Icons.h"

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

#include <optional>

class QVBoxLayout;

// The building blocks of the settings panes: grouped forms of rounded sections with an
// optional header and footer, labelled rows, switches and secondary texts.
namespace markora::form {

inline constexpr int rowIconWidth = 18;

// An on/off switch drawn the same on every desktop style.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A rounded group of rows with hairlines between them.
class Section : public QWidget {
    Q_OBJECT
public:
    explicit Section(QWidget* parent = nullptr);
    void addRow(QWidget* row);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_rows;
};

// A symbol drawn in the secondary colour, `rowIconWidth` wide.
class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(icons::Symbol symbol, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {rowIconWidth, rowIconWidth}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    icons::Symbol m_symbol;
};

QColor secondaryTextColor(const QPalette& palette);
QLabel* secondaryLabel(const QString& text, qreal sizeFactor = 0.92, QWidget* parent = nullptr);

// A label column (title and optional description, optional symbol) with `content` on the
// right.
QWidget* labelledRow(const QString& title, const QString& description, QWidget* content,
                     std::optional<icons::Symbol> symbol = std::nullopt);

// Adds a section with its header above and footer below to `column`.
Section* addSection(QVBoxLayout* column, const QString& header = {}, const QString& footer = {});

// A vertical column of sections on the window's background, with the usual margins.
QWidget* formPage(QVBoxLayout** column, QWidget* parent = nullptr);

} // namespace markora::form
