#pragma once
// Hands the runner's media probe and model compiler to the store
// (StoreServices); Corvane/main calls this once at start-up.

namespace corvane {

void installRunnerServices();

// Process-wide malloc settings the conversion relies on; Corvane/main sets them
// once at start-up, before any thread runs (the benchmark does the same).
// A pass's feature maps are tens of MB each, freed at its end. Served from the
// malloc arenas of a few dozen threads they stayed resident (glibc raises its
// mmap threshold to 32 MB after the first frees), so a run grew to twice its
// budget; with a fixed threshold of 1 MB every such block is mapped on its own
// and goes back to the system when freed, and no trim is needed after a run.
void configureProcessMemory();

}  // namespace corvane
