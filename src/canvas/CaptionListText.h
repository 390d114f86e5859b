#pragma once

#include "model/Tool.h"

#include <QString>
#include <QStringView>

// Plain-text rules of caption lists. Lines are separated by "\n"; a bullet item starts with
// "• " and a numbered item with its number, a full stop and one white-space character.
namespace markora::captionlist {

inline constexpr QStringView bulletMarker = u"• ";

// The prefix of the next numbered item: one more than the largest number that starts a line
// of `textBeforeCursor`, a full stop and a space. Numbers of any length count, so the
// result never overflows.
QString nextNumberPrefix(QStringView textBeforeCursor);

// What Shift+Return inserts in `mode`, given the text before the cursor.
QString listNewline(CaptionListMode mode, QStringView textBeforeCursor);

// `text` with every line's marker (see listMarker) replaced by the marker of `mode` (numbering from 1;
// empty lines are items too).
QString applyListMode(QStringView text, CaptionListMode mode);

// The text a caption keeps when it is committed: trailing empty list items ("•", "3.")
// are dropped; everything else, also a trailing empty plain line, stays.
QString cleanedForCommit(QStringView text);

} // namespace markora::captionlist
