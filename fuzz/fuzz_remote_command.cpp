// A line on the instance socket, as any peer of ours may send it: it reads either as no
// command at all or as one command whose own line reads back as the same command.
#include "commandline/CommandLine.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using markora::RemoteCommand;
    const QByteArrayView line(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto command = RemoteCommand::fromLine(line);
    if (command && RemoteCommand::fromLine(command->toLine()) != command)
        std::abort();
    return 0;
}
