#pragma once

#include "model/Tool.h"

#include <QWidget>

namespace markora {

class FormatPillButton;

class CaptionFormattingBarDelegate {
public:
    virtual ~CaptionFormattingBarDelegate() = default;
    virtual void formattingBarDidChange(const CaptionFormatting& formatting) = 0;
};

// The row of formatting pills above an open caption: bold, italic, the three sizes and the
// two list modes. It keeps its own copy of the formatting and reports the whole value to
// its delegate after every click, also when the click changed nothing.
class CaptionFormattingBar : public QWidget {
public:
    explicit CaptionFormattingBar(const CaptionFormatting& formatting, QWidget* parent = nullptr);

    // Not owned; the host clears it before it goes away.
    CaptionFormattingBarDelegate* delegate() const { return m_delegate; }
    void setDelegate(CaptionFormattingBarDelegate* delegate) { m_delegate = delegate; }

    const CaptionFormatting& formatting() const { return m_formatting; }

    FormatPillButton* boldButton() const { return m_boldBtn; }
    FormatPillButton* italicButton() const { return m_italicBtn; }
    FormatPillButton* smallButton() const { return m_smallBtn; }
    FormatPillButton* mediumButton() const { return m_medBtn; }
    FormatPillButton* largeButton() const { return m_largeBtn; }
    FormatPillButton* bulletButton() const { return m_bulletBtn; }
    FormatPillButton* numberButton() const { return m_numberBtn; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void toggle(void (*change)(CaptionFormatting&));
    void refresh();

    CaptionFormattingBarDelegate* m_delegate = nullptr;
    CaptionFormatting m_formatting;
    QWidget* m_blur;
    FormatPillButton* m_boldBtn;
    FormatPillButton* m_italicBtn;
    FormatPillButton* m_smallBtn;
    FormatPillButton* m_medBtn;
    FormatPillButton* m_largeBtn;
    FormatPillButton* m_bulletBtn;
    FormatPillButton* m_numberBtn;
};

} // namespace markora
