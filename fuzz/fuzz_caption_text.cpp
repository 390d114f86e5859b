// Caption text of any kind (long, right-to-left, combining marks, emoji, control
// characters): list editing and the caption layout finish and give a finite box.
#include "canvas/CaptionLayout.h"
#include "canvas/CaptionListText.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cmath>
#include <cstdlib>

// Qt needs a QGuiApplication before fonts and text documents can be used. The offscreen platform
// lets it start with no display, and being static it lasts across every input the fuzzer feeds.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace markora;
    if (size < 1)
        return 0;
    // The first byte sets everything but the text. Its remainder mod 3 picks both the list mode
    // and the caption size, and bits 8 and 16 are the two font flags; for example 27 gives mode
    // and size 0 with both flags set.
    const CaptionListMode mode = CaptionListMode(data[0] % 3);
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    (void)captionlist::nextNumberPrefix(text);
    (void)captionlist::listNewline(mode, text);
    // The two calls above are checked only for not crashing. The text then goes through the same
    // list-then-commit steps before layout.
    const QString listed = captionlist::applyListMode(text, mode);
    const QString committed = captionlist::cleanedForCommit(listed);
    const QFont font = captionFont(data[0] & 8, data[0] & 16, CaptionSize(data[0] % 3));
    const auto document = buildCaptionDocument(committed, font, Qt::red, 460);
    const QSizeF box = captionTextSize(*document);
    // std::abort makes the fuzzer record this input as a crash. Only a non-finite size or a
    // negative width counts as one.
    if (!std::isfinite(box.width()) || !std::isfinite(box.height()) || box.width() < 0)
        std::abort();
    return 0;
}
