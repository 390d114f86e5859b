#pragma once

#include "shared/Icons.h"
#include "shared/NotificationCenter.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractAnimation;

namespace markora {

class NonKeyToolbarPanel;
class ToolController;

// A rounded pill with a glyph and a title. It acts on the press, not the release, so a press
// dragged off the pill still counts.
class VariantPillButton : public QWidget {
public:
    VariantPillButton(icons::Symbol glyph, const QString& title, QWidget* parent = nullptr);

    std::function<void()> onClick;

    bool isActive() const { return m_isActive; }
    void setActive(bool active);
    const QString& title() const { return m_title; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QFont labelFont() const;

    icons::Symbol m_glyph;
    QString m_title;
    bool m_isActive = false;
};

// The small panel under the arrow tool button offering a plain arrow or one that opens a
// caption at its tail. The toolbar decides when and where it shows; the panel highlights the
// variant the tool controller holds.
class ArrowVariantPanel {
public:
    static constexpr int presentDurationMs = 180;
    static constexpr int dismissDurationMs = 150;
    // How far below the toolbar's bottom edge the panel sits, and how far it rises into place.
    static constexpr int gapBelowAnchor = 6;
    static constexpr int riseDistance = 4;

    ArrowVariantPanel(ToolController& tools, NotificationCenter& center);
    ~ArrowVariantPanel();
    ArrowVariantPanel(const ArrowVariantPanel&) = delete;
    ArrowVariantPanel& operator=(const ArrowVariantPanel&) = delete;

    // `anchor`: global point, x at the arrow button's centre, y at the toolbar's bottom edge.
    // Fades the panel in while it rises into place below the anchor, or moves it there at
    // once when it is already presented.
    void present(QPoint anchor);
    // Fades the panel out and hides it; nothing when not presented.
    void dismiss();
    bool isPresented() const { return m_isPresented; }

    // Where the panel's top-left corner goes for an anchor.
    QPoint originFor(QPoint anchor) const;
    // Puts the panel at `origin` at once, finishing a rise in progress.
    void moveTo(QPoint origin);

    NonKeyToolbarPanel* panel() const { return m_panel.get(); }
    VariantPillButton* plainButton() const { return m_plainBtn; }
    VariantPillButton* captionButton() const { return m_captionBtn; }

    void refresh();

private:
    void stopAnimation();

    ToolController& m_tools;
    std::unique_ptr<NonKeyToolbarPanel> m_panel;
    VariantPillButton* m_plainBtn = nullptr;
    VariantPillButton* m_captionBtn = nullptr;
    bool m_isPresented = false;
    QPointer<QAbstractAnimation> m_animation;
    ScopedObserver m_toolObserver;
};

} // namespace markora
