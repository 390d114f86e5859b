#pragma once

#include <QPointer>
#include <QWidget>

namespace markora {

// The dark translucent rounded surface of the floating panels. It holds one content widget
// at that widget's preferred size, against its left edge and centred vertically, so that a
// panel narrower than its content clips it on the right instead of squeezing it.
class HudBackgroundView : public QWidget {
public:
    explicit HudBackgroundView(qreal cornerRadius, QWidget* parent = nullptr);

    void setContent(QWidget* content);
    // Re-reads the content's preferred size; call after showing or hiding parts of it.
    void placeContent();

    qreal cornerRadius() const { return m_cornerRadius; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    qreal m_cornerRadius;
    QPointer<QWidget> m_content;
};

} // namespace markora
