#include "update/UpdateSource.h"

#include <QtGlobal>

// The copy of Markora that the updater's end-to-end test installs and updates: the test
// signs the feed it serves with a key pair of its own, made for the run, and tells this
// copy that key and the feed's loopback address. Only that test's executable links it.
namespace markora::update {

UpdateSource buildUpdateSource() {
    return {qEnvironmentVariable("MARKORA_TEST_UPDATE_KEY"),
            qEnvironmentVariable("MARKORA_TEST_UPDATE_FEED")};
}

} // namespace markora::update
