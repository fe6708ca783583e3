// The network module's entry point; everything else in the module stays hidden.
#include "updater/shell/NetworkOperations.h"

extern "C" __attribute__((visibility("default"))) const orv::NetworkOperations*
ORV_NETWORK_ENTRY() {
    return orv::linkedNetworkOperations();
}
