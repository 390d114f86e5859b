#pragma once

namespace markora::testing {

// Offsets inside the expanded toolbar (row insets 10, gaps 10): grip 16, collapse 32,
// six 28-point swatches 4 apart, three 24-point widths, a 1-point rule, then the tools
// 32 wide and 2 apart (the cursor first, then the pen). The row is centred in the
// 48-point-high panel.
constexpr int rowCentreY = 24;
constexpr int gripCentreX = 10 + 8;
constexpr int firstSwatchX = 10 + 16 + 10 + 32 + 10;
constexpr int firstToolX = firstSwatchX + 188 + 10 + 80 + 10 + 1 + 10;
constexpr int swatchCentreX(int index) {
    return firstSwatchX + index * 32 + 14;
}
constexpr int toolCentreX(int index) {
    return firstToolX + index * 34 + 16;
}

} // namespace markora::testing
