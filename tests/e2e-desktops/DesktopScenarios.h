#pragma once

#include "Desktop.h"
#include "DesktopTest.h"

#include <gtest/gtest.h>

#include <string>

namespace markora::testing {

// The scenarios every Wayland desktop shares, written once. A desktop's suite runs them on
// its own desktop with
//     INSTANTIATE_TEST_SUITE_P(Name, DesktopScenarios, ::testing::Values(&desktop),
//                              howMarkoraRuns);
// where Name, unique among the suites, heads the test names.
class DesktopScenarios : public DesktopTest, public ::testing::WithParamInterface<const Desktop*> {
protected:
    DesktopScenarios()
        : DesktopTest(*GetParam()) {}
};

// Ends each scenario's name: "LayerShell" or "Xwayland".
std::string howMarkoraRuns(const ::testing::TestParamInfo<const Desktop*>& info);

} // namespace markora::testing
