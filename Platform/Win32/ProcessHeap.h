#pragma once

namespace platform {

// Makes the C heap keep what the process frees for its later allocations, as the Windows process
// heap does, instead of giving large blocks and the top of the heap back to the system at once:
// a run that drops a world and builds the next one (a reload, a resave, the next mission) would
// otherwise pay for every page afresh, a page fault each, which costs dearly on virtual
// machines. What the process held at its peak stays held until it ends. Called once, at the
// start of the process.
void KeepFreedHeapMemory();

} // namespace platform
