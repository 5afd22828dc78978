/*
 * Holds the one process-wide service table, built on first use.
 */
#include "store/StoreServices.h"

namespace corvane {

StoreServices& StoreServices::shared() {
    static StoreServices services;
    return services;
}

}  // namespace corvane
