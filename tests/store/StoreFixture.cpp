/*
 * Supplies the fixture's project ids by forwarding to UIDKit::dateId().
 */
#include "StoreFixture.h"

#include "TesselKit/services/Identifiers.h"

namespace corvane::test {

QString StoreTest::tessel_dateId() { return tessel::UIDKit::dateId(); }

}  // namespace corvane::test
