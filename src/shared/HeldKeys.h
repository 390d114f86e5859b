#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace markora {

// Which keys are down, by key code, so that a press of a key already down is known as the
// keyboard's auto-repeat. With detectable auto-repeat (which our global shortcut turns on
// for the whole application) a held key arrives as presses without releases, and neither
// the server's raw events nor Qt mark those presses as repeats.
class HeldKeys {
public:
    // Records the press; true when the key was already down. Code 0 names no key.
    bool press(std::uint32_t code) {
        if (code == 0)
            return false;
        if (std::find(m_down.begin(), m_down.end(), code) != m_down.end())
            return true;
        m_down.push_back(code);
        return false;
    }
    void release(std::uint32_t code) { std::erase(m_down, code); }
    // The keyboard went elsewhere: releases may never be seen.
    void clear() { m_down.clear(); }
    bool isDown(std::uint32_t code) const {
        return std::find(m_down.begin(), m_down.end(), code) != m_down.end();
    }

private:
    std::vector<std::uint32_t> m_down;
};

} // namespace markora
