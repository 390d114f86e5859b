// Saved drawings as a later launch reads them: whatever the bytes, the reader refuses them
// with a reason or returns marks that write and read back to the same value.
#include "model/SessionFormat.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace markora;
    const QByteArrayView text(reinterpret_cast<const char*>(data), qsizetype(size));
    const DecodedDisplayMarks decoded = decodeDisplayMarks(text);
    if (!decoded.marks) {
        if (decoded.error.isEmpty())
            std::abort(); // every refusal says why
        return 0;
    }
    const DecodedDisplayMarks again = decodeDisplayMarks(encodeDisplayMarks(*decoded.marks));
    if (!again.marks || again.marks->display != decoded.marks->display ||
        again.marks->annotations != decoded.marks->annotations ||
        again.marks->savedAt != decoded.marks->savedAt)
        std::abort();
    return 0;
}
