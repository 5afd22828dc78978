#include "runner/RunnerServices.h"

#include "runner/AIKit.h"
#include "runner/CorvaneKit.h"
#include "store/StoreServices.h"

namespace corvane {

void installRunnerServices() {
    auto& services = StoreServices::shared();
    services.readMediaInfo = [](const QString& path) { return CorvaneKit::readMediaInfo(path); };
    services.compileModel = [](const QString& name) { return AIKit::compileModel(name); };
}

}  // namespace corvane
