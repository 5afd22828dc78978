#pragma once
// Hands the runner's media probe and model compiler to the store
// (StoreServices); Corvane/main calls this once at start-up.

namespace corvane {

void installRunnerServices();

}  // namespace corvane
