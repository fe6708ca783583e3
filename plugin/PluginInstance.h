#pragma once

#include "plugin/Npapi.h"

namespace orv {

// One record per plug-in instance, attached as the instance's private data.
struct PluginInstance {
    NPP npp;
    NPWindow window;  // the latest window the browser described; zero until then
};

}  // namespace orv
