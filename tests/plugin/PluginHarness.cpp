#include "tests/plugin/PluginHarness.h"

#include "plugin/AllowedOrigins.h"

namespace orv {

PluginHarness::PluginHarness(NpapiTestHost::Options options)
    : host_(std::make_unique<NpapiTestHost>(std::move(options))) {
    if (!host_->load(ORV_PLUGIN_FILE, &error_)) {
        return;
    }
    if (host_->initialize() != NPERR_NO_ERROR) {
        error_ = "the plug-in did not initialise";
        return;
    }
    if (host_->newInstance() != NPERR_NO_ERROR) {
        error_ = "NPP_New failed";
        return;
    }
    instanceLive_ = true;
}

PluginHarness::~PluginHarness() {
    if (object_ != nullptr) {
        host_->releaseObject(object_);
    }
    destroyInstance();
}

NPObject* PluginHarness::object() {
    if (object_ == nullptr) {
        object_ = host_->scriptableObject();
    }
    return object_;
}

void PluginHarness::destroyInstance() {
    if (instanceLive_ && host_->instanceLive()) {
        host_->destroyInstance();
        instanceLive_ = false;
    }
}

std::string PluginHarness::allowedPage() {
    const auto& entries = AllowedOrigins::configured().entries();
    return entries.empty() ? std::string() : entries.front() + "/login.html?next=%2F#top";
}

}  // namespace orv
