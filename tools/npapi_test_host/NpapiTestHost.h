#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "plugin/Npapi.h"

namespace orv {

// A minimal NPAPI browser: loads a plug-in from its file the way Linux browsers do (MIME
// description, name and description, then NP_Initialize with both tables), hands it a function
// table of its own (identifiers, allocator, objects, a page window whose location.href is a given
// address) and drives its entry points. Keeps count of what the plug-in allocates and frees so that
// tests can see allocator mismatches and leaked references. One host is active at a time.
class NpapiTestHost {
  public:
    // How the host answers the plug-in; the defaults are those of a capable browser.
    struct Options {
        std::string pageUrl = "about:blank";
        NPError windowlessError =
            NPERR_NO_ERROR;  // returned, after the answer, for NPNVSupportsWindowless
        bool supportsWindowless = true;
        bool windowAvailable = true;
        enum class Location { Object, Missing, Text } location = Location::Object;
        enum class Href { Text, Missing, Number } href = Href::Text;
        bool documentAvailable = true;                        // window.document
        std::optional<std::string> documentDomain;            // none: the page address's host
        uint16_t browserTableSize = sizeof(NPNetscapeFuncs);  // the size the table announces
        // Whether destroying the instance invalidates the plug-in's objects still held (QtWebKit
        // does not: they outlive the instance).
        bool invalidateOnDestroy = true;
        // Reading document.domain first destroys the live instance, as page script in a getter can.
        bool destroyOnDomainRead = false;
        // window.top: none, the window itself; else a window of its own whose location.href is
        // this address, or cannot be read when it is empty (another origin).
        std::optional<std::string> topUrl;
    };

    // A copy of a result variant, taken before the host releases it.
    struct Value {
        NPVariantType type = NPVariantType_Void;
        bool boolValue = false;
        int32_t intValue = 0;
        std::string text;
        std::string describe() const;
        bool operator==(const Value&) const = default;
    };

    explicit NpapiTestHost(Options options);
    ~NpapiTestHost();
    NpapiTestHost(const NpapiTestHost&) = delete;
    NpapiTestHost& operator=(const NpapiTestHost&) = delete;

    // dlopen the plug-in, bind its loader entry points and read its MIME type, name and
    // description; false with a message on failure.
    bool load(const std::string& pluginPath, std::string* error);
    void* symbol(const char* name) const;
    const std::string& mimeType() const { return mimeType_; }
    const std::string& pluginName() const { return pluginName_; }
    const std::string& pluginDescription() const { return pluginDescription_; }

    // NP_Initialize with the browser's table and the plug-in's table announcing tableSize.
    NPError initialize(uint16_t tableSize = sizeof(NPPluginFuncs));
    NPPluginFuncs& pluginFuncs() { return pluginFuncs_; }
    void shutdown();

    NPError newInstance();
    // NPP_Destroy, then invalidation of every object still referenced for the instance.
    NPError destroyInstance();
    NPP instance() { return &instance_; }
    bool instanceLive() const { return instanceLive_; }

    // NPP_GetValue for the scriptable object; null when refused.
    NPObject* scriptableObject();
    bool hasMethod(NPObject* object, const std::string& name);
    Value invoke(NPObject* object, const std::string& name,
                 const std::vector<NPVariant>& args = {});
    std::optional<Value> getProperty(NPObject* object, const std::string& name);
    bool hasProperty(NPObject* object, const std::string& name);
    void releaseObject(NPObject* object);

    NPIdentifier stringIdentifier(const std::string& name);
    NPIdentifier intIdentifier(int32_t value);

    // Bookkeeping.
    size_t liveAllocations() const { return allocations_.size(); }
    size_t foreignFrees() const { return foreignFrees_; }
    size_t liveObjects() const { return objects_.size(); }
    uint32_t windowReferences() const;
    const std::vector<NPNVariable>& questionsAsked() const { return questionsAsked_; }
    // Whether the plug-in named the instance to the browser after destroying it.
    bool askedAfterDestroy() const { return askedAfterDestroy_; }
    const std::vector<std::pair<NPPVariable, intptr_t>>& valuesSet() const { return valuesSet_; }

    // Browser-side calls, reached from the function table.
    void* memAlloc(uint32_t size);
    void memFree(void* ptr);
    NPObject* createObject(NPP npp, NPClass* aClass);
    NPObject* retainObject(NPObject* object);
    void releaseObjectReference(NPObject* object);
    void noteInstance(NPP npp);
    NPError getValue(NPP npp, NPNVariable variable, void* value);
    NPError setValue(NPP npp, NPPVariable variable, void* value);
    NPUTF8* utf8FromIdentifier(NPIdentifier identifier);
    bool getPropertyOf(NPObject* object, NPIdentifier name, NPVariant* result);
    void releaseVariantValue(NPVariant* variant);
    char* copyText(const std::string& text);
    const Options& options() const { return options_; }
    // What the page says from now on, e.g. after it set document.domain.
    Options& options() { return options_; }
    NPObject* locationObject() const { return location_; }
    NPObject* documentObject() const { return document_; }
    NPObject* topObject() const { return top_; }
    NPObject* windowObject() const { return window_; }

    static NpapiTestHost* current();

  private:
    Options options_;
    void* library_ = nullptr;
    NPError (*initializeEntry_)(NPNetscapeFuncs*, NPPluginFuncs*) = nullptr;
    void (*shutdownEntry_)() = nullptr;
    std::string mimeType_;
    std::string pluginName_;
    std::string pluginDescription_;
    NPNetscapeFuncs browserFuncs_{};
    NPPluginFuncs pluginFuncs_{};
    NPP_t instance_{};
    bool instanceLive_ = false;

    std::set<void*> allocations_;
    size_t foreignFrees_ = 0;
    std::map<NPObject*, NPP> objects_;
    std::map<std::string, std::unique_ptr<std::string>> stringIds_;
    std::map<int32_t, std::unique_ptr<int32_t>> intIds_;
    std::vector<NPNVariable> questionsAsked_;
    bool instanceDestroyed_ = false;
    bool askedAfterDestroy_ = false;
    std::vector<std::pair<NPPVariable, intptr_t>> valuesSet_;
    NPObject* window_ = nullptr;
    NPObject* location_ = nullptr;
    NPObject* document_ = nullptr;
    NPObject* top_ = nullptr;
};

}  // namespace orv
