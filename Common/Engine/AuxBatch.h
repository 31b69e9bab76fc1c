#pragma once
#include <cstdint>
#include <vector>

namespace render {

// The auxiliary draw state: a mode word (the coloring effect's width parameter) and three
// flags, the first the alpha-blend flag.
struct AuxState {
    std::uint32_t Mode = 3;
    std::uint8_t AlphaBlend = 0;
    std::uint8_t Flag1 = 1;
    std::uint8_t Flag2 = 1;
};

// The renderer's batch of auxiliary (debug and editing) drawing, drawn once per frame by a
// back end that draws, with the draw state and its stack of saved states.
class AuxBatch {
public:
    const AuxState& GetState() const { return state_; }
    AuxState& GetState() { return state_; }
    // Saves the current state on the stack.
    void PushAuxState();
    // Restores and removes the top of the stack; nothing on an empty stack.
    void PopAuxState();
    // Empties the batch; the state becomes mode 3 with flags 0, 1, 1 and the stack is dropped.
    void Clear();

private:
    AuxState state_;
    std::vector<AuxState> saved_;
};

} // namespace render
