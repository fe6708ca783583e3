#pragma once

#include <memory>
#include <string>

#include "tools/npapi_test_host/NpapiTestHost.h"

namespace orv {

// The plug-in loaded from its file into a test host, initialised, with one live instance.
class PluginHarness {
  public:
    explicit PluginHarness(NpapiTestHost::Options options = {});
    ~PluginHarness();
    PluginHarness(const PluginHarness&) = delete;
    PluginHarness& operator=(const PluginHarness&) = delete;

    // Empty unless loading, NP_Initialize and NPP_New all succeeded.
    const std::string& error() const { return error_; }
    NpapiTestHost& host() { return *host_; }
    // The instance's scriptable object (created on first use, released by the harness).
    NPObject* object();
    void destroyInstance();

    // A page on the first configured allowed origin; empty when none is configured.
    static std::string allowedPage();
    static std::string refusedPage() { return "https://orvbrowser.example.evil.test/login.html"; }

    template <typename F>
    F function(const char* name) {
        return reinterpret_cast<F>(host_->symbol(name));
    }

  private:
    std::unique_ptr<NpapiTestHost> host_;
    std::string error_;
    NPObject* object_ = nullptr;
    bool instanceLive_ = false;
};

}  // namespace orv
