/*
 * Plugs the runner's media probe and model compiler into the shared StoreServices as callbacks,
 * and fixes malloc's mapping threshold at 1 << 20 bytes; a refusal is reported on stderr and the
 * start-up goes on.
 */
#include "runner/RunnerServices.h"

#include <cstdio>
#include <malloc.h>

#include "runner/AIKit.h"
#include "runner/CorvaneKit.h"
#include "store/StoreServices.h"

namespace corvane {

void installRunnerServices() {
    auto& services = StoreServices::shared();
    services.readMediaInfo = [](const QString& path) { return CorvaneKit::readMediaInfo(path); };
    services.compileModel = [](const QString& name) { return AIKit::compileModel(name); };
}

void configureProcessMemory() {
    if (mallopt(M_MMAP_THRESHOLD, 1 << 20) != 1)
        std::fputs("malloc's mmap threshold could not be set\n", stderr);
}

}  // namespace corvane
