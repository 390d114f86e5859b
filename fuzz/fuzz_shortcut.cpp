// The stored global shortcut: any text (or bytes) under its key reads as a recording in
// range, a cleared shortcut or "not recorded", and a recording stores back unchanged.
#include "shortcut/ShortcutStorage.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace markora;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QVariant& stored : {QVariant(QString::fromUtf8(bytes)), QVariant(bytes)}) {
        const StoredShortcut shortcut = StoredShortcut::fromStoredValue(stored);
        if (shortcut.state() != StoredShortcut::State::recorded)
            continue;
        const KeyCombination keys = *shortcut.effective(std::nullopt);
        if (keys.carbonKeyCode < 0 || keys.carbonKeyCode > 0xFF ||
            (keys.carbonModifiers & ~carbon::knownModifiers) != 0)
            std::abort();
        if (StoredShortcut::fromStoredValue(shortcut.toStoredValue()) != shortcut)
            std::abort();
    }
    return 0;
}
