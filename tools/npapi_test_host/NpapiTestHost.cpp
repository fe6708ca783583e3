/*
 * Plays the browser's side of NPAPI for a plug-in loaded from a shared library. The function table
 * handed to the plug-in holds plain functions that find the host through activeHost and forward to
 * its members, while the driving methods call the plug-in through the table it fills in. The order
 * is load, initialize, newInstance, then calls on the scriptable object. Objects, allocations and
 * identifiers are recorded in the host's containers, which both serve the plug-in's calls and let
 * a test count what is left over.
 */
#include "tools/npapi_test_host/NpapiTestHost.h"

#include <dlfcn.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace orv {

namespace {

// NPAPI callbacks such as memalloc carry no context argument, so the table entries reach their
// host through this pointer.
NpapiTestHost* activeHost = nullptr;

// The text is copied with the host's allocator, so releaseVariantValue can free it. The length
// leaves out the terminating zero.
void setText(NpapiTestHost* host, const std::string& text, NPVariant* result) {
    result->type = NPVariantType_String;
    result->value.stringValue = {host->copyText(text), static_cast<uint32_t>(text.size())};
}

// Takes a reference on behalf of whoever receives the result; releaseVariantValue gives it back.
void setObject(NpapiTestHost* host, NPObject* object, NPVariant* result) {
    result->type = NPVariantType_Object;
    result->value.objectValue = host->retainObject(object);
}

// The host of an address as document.domain gives it: lower case, without user and port.
std::string hostOf(std::string url) {
    const size_t scheme = url.find("://");
    // An address without "://", such as "about:blank", has no host and ends up empty.
    url = scheme == std::string::npos ? std::string() : url.substr(scheme + 3);
    url = url.substr(0, url.find_first_of("/?#"));
    url = url.substr(url.rfind('@') + 1);
    // A bracketed IPv6 host contains colons itself, so it is cut after the "]": "[::1]:80" gives
    // "[::1]". Other hosts are cut at the port's colon.
    url = url.substr(0, !url.empty() && url.front() == '[' ? url.find(']') + 1 : url.find(':'));
    for (char& c : url) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return url;
}

// Page objects that the host itself provides: the window, its location and its document.
bool windowGetProperty(NPObject* /*object*/, NPIdentifier name, NPVariant* result) {
    NpapiTestHost* host = NpapiTestHost::current();
    // Identifiers are interned by stringIdentifier, so comparing pointers compares names. With the
    // document switched off, the name matches none of the later cases either and the read fails.
    if (name == host->stringIdentifier("document") && host->options().documentAvailable) {
        setObject(host, host->documentObject(), result);
        return true;
    }
    if (name == host->stringIdentifier("top")) {
        // The test is whether topUrl is set, not whether it has text: an empty one still yields
        // the separate top object, whose properties then refuse to be read.
        setObject(host, host->options().topUrl ? host->topObject() : host->windowObject(), result);
        return true;
    }
    if (name != host->stringIdentifier("location")) {
        return false;
    }
    switch (host->options().location) {
        case NpapiTestHost::Options::Location::Missing:
            return false;
        case NpapiTestHost::Options::Location::Text:
            // Gives a string where a plug-in would expect an object, to exercise its type check.
            setText(host, "nowhere", result);
            return true;
        case NpapiTestHost::Options::Location::Object:
            break;
    }
    setObject(host, host->locationObject(), result);
    return true;
}

bool locationGetProperty(NPObject* /*object*/, NPIdentifier name, NPVariant* result) {
    NpapiTestHost* host = NpapiTestHost::current();
    if (name != host->stringIdentifier("href")) {
        return false;
    }
    // The options are looked up on each read, so a test can change them between two reads.
    switch (host->options().href) {
        case NpapiTestHost::Options::Href::Missing:
            return false;
        case NpapiTestHost::Options::Href::Number:
            result->type = NPVariantType_Int32;
            result->value.intValue = 80;
            return true;
        case NpapiTestHost::Options::Href::Text:
            break;
    }
    setText(host, host->options().pageUrl, result);
    return true;
}

bool documentGetProperty(NPObject* /*object*/, NPIdentifier name, NPVariant* result) {
    NpapiTestHost* host = NpapiTestHost::current();
    if (name != host->stringIdentifier("domain")) {
        return false;
    }
    // The plug-in is usually still inside its own getproperty call here, so this lets a test see
    // whether it copes with its instance vanishing underneath it. The live check prevents a second
    // destroy on later reads. The domain is still answered afterwards.
    if (host->options().destroyOnDomainRead && host->instanceLive()) {
        host->destroyInstance();
    }
    // A configured domain wins even if it is empty; the page address is used only when none is
    // set.
    const auto& domain = host->options().documentDomain;
    setText(host, domain ? *domain : hostOf(host->options().pageUrl), result);
    return true;
}

// The top window of a framed page, which is also its own location.
bool topGetProperty(NPObject* object, NPIdentifier name, NPVariant* result) {
    NpapiTestHost* host = NpapiTestHost::current();
    const std::string url = host->options().topUrl.value_or(std::string());
    if (url.empty()) {
        return false;
    }
    if (name == host->stringIdentifier("location")) {
        // Returning the same object lets a read of top.location.href resolve here in two steps,
        // each answered by this function.
        setObject(host, object, result);
        return true;
    }
    if (name == host->stringIdentifier("href")) {
        setText(host, url, result);
        return true;
    }
    return false;
}

// Only getProperty is filled in. The null allocate and deallocate entries make createObject use
// calloc and releaseObjectReference use free, which have to stay a pair.
NPClass windowClass = {
    NP_CLASS_STRUCT_VERSION_CTOR, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    &windowGetProperty,           nullptr, nullptr, nullptr, nullptr};
NPClass locationClass = {
    NP_CLASS_STRUCT_VERSION_CTOR, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    &locationGetProperty,         nullptr, nullptr, nullptr, nullptr};
NPClass documentClass = {
    NP_CLASS_STRUCT_VERSION_CTOR, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    &documentGetProperty,         nullptr, nullptr, nullptr, nullptr};
NPClass topClass = {NP_CLASS_STRUCT_VERSION_CTOR,
                    nullptr,
                    nullptr,
                    nullptr,
                    nullptr,
                    nullptr,
                    nullptr,
                    nullptr,
                    &topGetProperty,
                    nullptr,
                    nullptr,
                    nullptr,
                    nullptr};

// Function-table entries: plain functions that forward to the active host.
void* hostMemAlloc(uint32_t size) {
    return activeHost->memAlloc(size);
}
void hostMemFree(void* ptr) {
    activeHost->memFree(ptr);
}
NPError hostGetValue(NPP npp, NPNVariable variable, void* value) {
    return activeHost->getValue(npp, variable, value);
}
NPError hostSetValue(NPP npp, NPPVariable variable, void* value) {
    return activeHost->setValue(npp, variable, value);
}
NPIdentifier hostGetStringIdentifier(const NPUTF8* name) {
    // A null name must be caught here, since stringIdentifier takes a std::string, which cannot be
    // built from null.
    return name == nullptr ? nullptr : activeHost->stringIdentifier(name);
}
void hostGetStringIdentifiers(const NPUTF8** names, int32_t count, NPIdentifier* identifiers) {
    for (int32_t i = 0; i < count; ++i) {
        identifiers[i] = hostGetStringIdentifier(names[i]);
    }
}
NPIdentifier hostGetIntIdentifier(int32_t value) {
    return activeHost->intIdentifier(value);
}
bool hostIdentifierIsString(NPIdentifier identifier) {
    // Only string identifiers have a text, so a null result means an integer or unknown one. The
    // copy is freed at once to keep it out of the live allocation count; the later comparison
    // looks at the pointer alone.
    NPUTF8* text = activeHost->utf8FromIdentifier(identifier);
    activeHost->memFree(text);
    return text != nullptr;
}
NPUTF8* hostUtf8FromIdentifier(NPIdentifier identifier) {
    return activeHost->utf8FromIdentifier(identifier);
}
NPObject* hostCreateObject(NPP npp, NPClass* aClass) {
    // Noted before the work is done, so that naming a destroyed instance is recorded whatever the
    // call returns.
    activeHost->noteInstance(npp);
    return activeHost->createObject(npp, aClass);
}
NPObject* hostRetainObject(NPObject* object) {
    return activeHost->retainObject(object);
}
void hostReleaseObject(NPObject* object) {
    activeHost->releaseObjectReference(object);
}
bool hostGetProperty(NPP npp, NPObject* object, NPIdentifier name, NPVariant* result) {
    activeHost->noteInstance(npp);
    return activeHost->getPropertyOf(object, name, result);
}
void hostReleaseVariantValue(NPVariant* variant) {
    activeHost->releaseVariantValue(variant);
}

}  // namespace

std::string NpapiTestHost::Value::describe() const {
    switch (type) {
        case NPVariantType_Void:
            return "void";
        case NPVariantType_Null:
            return "null";
        case NPVariantType_Bool:
            return boolValue ? "true" : "false";
        case NPVariantType_Int32:
            return std::to_string(intValue);
        case NPVariantType_Double:
            // Value has no field for a double, so the number itself is not shown.
            return "double";
        case NPVariantType_String:
            return "\"" + text + "\"";
        case NPVariantType_Object:
            return "object";
    }
    return "unknown";
}

NpapiTestHost::NpapiTestHost(Options options) : options_(std::move(options)) {
    activeHost = this;
    // The announced size can be smaller than the real table, to imitate an older browser; the
    // entries below are filled in regardless.
    browserFuncs_.size = options_.browserTableSize;
    browserFuncs_.version = 27;
    browserFuncs_.memalloc = &hostMemAlloc;
    browserFuncs_.memfree = &hostMemFree;
    browserFuncs_.getvalue = &hostGetValue;
    browserFuncs_.setvalue = &hostSetValue;
    browserFuncs_.getstringidentifier = &hostGetStringIdentifier;
    browserFuncs_.getstringidentifiers = &hostGetStringIdentifiers;
    browserFuncs_.getintidentifier = &hostGetIntIdentifier;
    browserFuncs_.identifierisstring = &hostIdentifierIsString;
    browserFuncs_.utf8fromidentifier = &hostUtf8FromIdentifier;
    browserFuncs_.createobject = &hostCreateObject;
    browserFuncs_.retainobject = &hostRetainObject;
    browserFuncs_.releaseobject = &hostReleaseObject;
    browserFuncs_.getproperty = &hostGetProperty;
    browserFuncs_.releasevariantvalue = &hostReleaseVariantValue;
    instance_.ndata = this;
    // The page objects have no owning instance, so destroyInstance neither invalidates nor disowns
    // them. The reference from createObject is the host's own and is dropped in the destructor.
    window_ = createObject(nullptr, &windowClass);
    location_ = createObject(nullptr, &locationClass);
    document_ = createObject(nullptr, &documentClass);
    // The top object is made only here, so topUrl has to be set at construction for it to exist;
    // its text may change later, as topGetProperty reads it on each call.
    if (options_.topUrl) {
        top_ = createObject(nullptr, &topClass);
    }
}

NpapiTestHost::~NpapiTestHost() {
    // The instance goes first, because NPP_Destroy may still use the page objects and the function
    // table.
    if (instanceLive_) {
        destroyInstance();
    }
    if (top_ != nullptr) {
        releaseObjectReference(top_);
    }
    releaseObjectReference(document_);
    releaseObjectReference(location_);
    releaseObjectReference(window_);
    // Objects that a caller never released go before their code is unloaded.
    while (!objects_.empty()) {
        NPObject* object = objects_.begin()->first;
        // Forcing the count to 1 makes the single release below remove the object however many
        // references were leaked. The loop takes the first entry afresh each time, since a
        // deallocate function may release other objects too.
        object->referenceCount = 1;
        releaseObjectReference(object);
    }
    // Deallocate functions and classes of plug-in objects live in the library, so it can be
    // unloaded only once those objects are gone.
    if (library_ != nullptr) {
        dlclose(library_);
    }
    for (void* ptr : allocations_) {
        std::free(ptr);
    }
    // A host created later may have taken over the pointer, and must keep it.
    if (activeHost == this) {
        activeHost = nullptr;
    }
}

NpapiTestHost* NpapiTestHost::current() {
    return activeHost;
}

bool NpapiTestHost::load(const std::string& pluginPath, std::string* error) {
    // RTLD_NOW makes an unresolved symbol fail here with a message rather than at some later call.
    // The handle stays in library_ on a later failure too, for the destructor to close.
    library_ = dlopen(pluginPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) {
        *error = dlerror();
        return false;
    }
    const auto getMimeDescription =
        reinterpret_cast<const char* (*)()>(symbol("NP_GetMIMEDescription"));
    const auto getValue =
        reinterpret_cast<NPError (*)(void*, NPPVariable, void*)>(symbol("NP_GetValue"));
    initializeEntry_ =
        reinterpret_cast<NPError (*)(NPNetscapeFuncs*, NPPluginFuncs*)>(symbol("NP_Initialize"));
    shutdownEntry_ = reinterpret_cast<void (*)()>(symbol("NP_Shutdown"));
    if (getMimeDescription == nullptr || getValue == nullptr || initializeEntry_ == nullptr ||
        shutdownEntry_ == nullptr) {
        *error = "the plug-in lacks a loader entry point";
        return false;
    }

    // "type:extensions:description" entries separated by ";"; the first type is used.
    const char* description = getMimeDescription();
    const std::string mime = description == nullptr ? std::string() : description;
    // "application/x-a:ext:Text;application/x-b" gives "application/x-a"; a description without
    // separators is taken whole.
    mimeType_ = mime.substr(0, mime.find_first_of(":;"));
    const char* name = nullptr;
    const char* about = nullptr;
    if (mimeType_.empty() || getValue(nullptr, NPPVpluginNameString, &name) != NPERR_NO_ERROR ||
        getValue(nullptr, NPPVpluginDescriptionString, &about) != NPERR_NO_ERROR ||
        name == nullptr || about == nullptr) {
        *error = "the plug-in does not describe itself";
        return false;
    }
    pluginName_ = name;
    pluginDescription_ = about;
    return true;
}

void* NpapiTestHost::symbol(const char* name) const {
    return library_ == nullptr ? nullptr : dlsym(library_, name);
}

// Needs a successful load, which binds the entry point. The size is set beforehand so the plug-in
// can see how much of the table it may fill; newInstance, destroyInstance and scriptableObject
// then call through that table.
NPError NpapiTestHost::initialize(uint16_t tableSize) {
    pluginFuncs_.size = tableSize;
    return initializeEntry_(&browserFuncs_, &pluginFuncs_);
}

void NpapiTestHost::shutdown() {
    shutdownEntry_();
}

NPError NpapiTestHost::newInstance() {
    const NPError result =
        pluginFuncs_.newp(mimeType_.data(), &instance_, 1, 0, nullptr, nullptr, nullptr);
    // Set only after NPP_New has returned, so a failed instance is not destroyed later by the
    // destructor.
    instanceLive_ = result == NPERR_NO_ERROR;
    instanceDestroyed_ = false;
    return result;
}

NPError NpapiTestHost::destroyInstance() {
    NPSavedData* saved = nullptr;
    const NPError result = pluginFuncs_.destroy(&instance_, &saved);
    // Both flags change after NPP_Destroy has returned, so questions the plug-in asks while
    // tearing down a first instance do not count as asked after destruction.
    instanceLive_ = false;
    instanceDestroyed_ = true;
    for (auto& [object, owner] : objects_) {
        if (owner == &instance_) {
            if (options_.invalidateOnDestroy && object->_class != nullptr &&
                object->_class->invalidate != nullptr) {
                object->_class->invalidate(object);
            }
            // Clears the owner but keeps the object and its references. Since instance_ is reused,
            // a later destroy would otherwise treat this object as belonging to the new instance.
            owner = nullptr;
        }
    }
    return result;
}

// The host adds no reference here: by NPAPI convention the plug-in returns the object already
// retained, and the caller gives that reference back with releaseObject.
NPObject* NpapiTestHost::scriptableObject() {
    NPObject* object = nullptr;
    if (pluginFuncs_.getvalue(&instance_, NPPVpluginScriptableNPObject, &object) !=
        NPERR_NO_ERROR) {
        return nullptr;
    }
    return object;
}

bool NpapiTestHost::hasMethod(NPObject* object, const std::string& name) {
    return object->_class->hasMethod(object, stringIdentifier(name));
}

NpapiTestHost::Value NpapiTestHost::invoke(NPObject* object, const std::string& name,
                                           const std::vector<NPVariant>& args) {
    NPVariant result{};
    result.type = NPVariantType_Void;
    Value value;
    // A refusal is reported as an object type with a text, which differs from a real object
    // result, whose text stays empty.
    if (!object->_class->invoke(object, stringIdentifier(name), args.data(),
                                static_cast<uint32_t>(args.size()), &result)) {
        value.type = NPVariantType_Object;  // never expected: invoke answers true
        value.text = "invoke returned false";
        return value;
    }
    value.type = result.type;
    if (result.type == NPVariantType_Bool) {
        value.boolValue = result.value.boolValue;
    } else if (result.type == NPVariantType_Int32) {
        value.intValue = result.value.intValue;
    } else if (result.type == NPVariantType_String) {
        // The length is used because an NPString need not end in a zero.
        value.text.assign(result.value.stringValue.UTF8Characters,
                          result.value.stringValue.UTF8Length);
    }
    // Must come after the copy, as it may free the text. A string that did not come from the
    // host's allocator shows up in foreignFrees; an object result loses its reference, and just
    // its type is kept.
    releaseVariantValue(&result);
    return value;
}

std::optional<NpapiTestHost::Value> NpapiTestHost::getProperty(NPObject* object,
                                                               const std::string& name) {
    NPVariant result{};
    result.type = NPVariantType_Void;
    if (!object->_class->getProperty(object, stringIdentifier(name), &result)) {
        // No value means the plug-in refused the read, as opposed to a successful read that gave
        // void.
        return std::nullopt;
    }
    Value value;
    value.type = result.type;
    if (result.type == NPVariantType_String) {
        value.text.assign(result.value.stringValue.UTF8Characters,
                          result.value.stringValue.UTF8Length);
    }
    releaseVariantValue(&result);
    return value;
}

bool NpapiTestHost::hasProperty(NPObject* object, const std::string& name) {
    return object->_class->hasProperty(object, stringIdentifier(name));
}

void NpapiTestHost::releaseObject(NPObject* object) {
    releaseObjectReference(object);
}

// Interns the name: the same text gives the same address for the host's lifetime, because the
// string sits in its own heap block and is not removed. Plug-ins and the page objects rely on this
// to compare identifiers as pointers.
NPIdentifier NpapiTestHost::stringIdentifier(const std::string& name) {
    auto& slot = stringIds_[name];
    if (!slot) {
        slot = std::make_unique<std::string>(name);
    }
    return slot.get();
}

NPIdentifier NpapiTestHost::intIdentifier(int32_t value) {
    auto& slot = intIds_[value];
    if (!slot) {
        slot = std::make_unique<int32_t>(value);
    }
    return slot.get();
}

uint32_t NpapiTestHost::windowReferences() const {
    // One reference is the host's own, so a value above 1 means others are still held.
    return window_->referenceCount;
}

void* NpapiTestHost::memAlloc(uint32_t size) {
    // malloc(0) may return null, which a plug-in would take for lack of memory, so at least one
    // byte is requested.
    void* ptr = std::malloc(size == 0 ? 1 : size);
    if (ptr != nullptr) {
        allocations_.insert(ptr);
    }
    return ptr;
}

void NpapiTestHost::memFree(void* ptr) {
    if (ptr == nullptr) {
        return;
    }
    // Looks the pointer up before freeing it, so memory from another allocator, or a block already
    // freed, is counted instead of corrupting the heap.
    if (allocations_.erase(ptr) == 0) {
        ++foreignFrees_;  // not ours: counted, and left alone
        return;
    }
    std::free(ptr);
}

NPObject* NpapiTestHost::createObject(NPP npp, NPClass* aClass) {
    if (aClass == nullptr) {
        return nullptr;
    }
    NPObject* object = aClass->allocate != nullptr
                           ? aClass->allocate(npp, aClass)
                           : static_cast<NPObject*>(std::calloc(1, sizeof(NPObject)));
    if (object == nullptr) {
        return nullptr;
    }
    // Set after allocate has run, so a class's own allocate function need not fill in these
    // fields.
    object->_class = aClass;
    object->referenceCount = 1;
    // The owner recorded here is what destroyInstance uses to find the objects to invalidate.
    objects_[object] = npp;
    return object;
}

NPObject* NpapiTestHost::retainObject(NPObject* object) {
    if (object != nullptr) {
        ++object->referenceCount;
    }
    return object;
}

void NpapiTestHost::releaseObjectReference(NPObject* object) {
    // Checks the address against the map before touching the object, so a release of one that is
    // already gone does not read freed memory.
    if (object == nullptr || objects_.count(object) == 0) {
        return;
    }
    if (--object->referenceCount > 0) {
        return;
    }
    // Removed before deallocation, because the deallocate function may call back into the host and
    // must not find a dying object listed.
    objects_.erase(object);
    if (object->_class->deallocate != nullptr) {
        object->_class->deallocate(object);
    } else {
        std::free(object);
    }
}

void NpapiTestHost::noteInstance(NPP npp) {
    // Once set this stays set, even if a new instance is created. Calls with a null or different
    // instance do not count.
    askedAfterDestroy_ = askedAfterDestroy_ || (npp == &instance_ && instanceDestroyed_);
}

NPError NpapiTestHost::getValue(NPP npp, NPNVariable variable, void* value) {
    noteInstance(npp);
    // Recorded before the answer, so refused questions are listed too.
    questionsAsked_.push_back(variable);
    switch (variable) {
        case NPNVSupportsWindowless:
            *static_cast<NPBool*>(value) = options_.supportsWindowless;
            // The answer is already written when this status is returned, so a test can pair a
            // usable answer with an error code.
            return options_.windowlessError;
        case NPNVWindowNPObject:
            // On success the plug-in receives a reference of its own, which windowReferences shows
            // until it is released.
            if (!options_.windowAvailable) {
                return NPERR_GENERIC_ERROR;
            }
            *static_cast<NPObject**>(value) = retainObject(window_);
            return NPERR_NO_ERROR;
    }
    return NPERR_GENERIC_ERROR;
}

NPError NpapiTestHost::setValue(NPP /*npp*/, NPPVariable variable, void* value) {
    // Stores the pointer's bits without following them, since NPAPI passes flags as the pointer
    // value itself.
    valuesSet_.emplace_back(variable, reinterpret_cast<intptr_t>(value));
    return NPERR_NO_ERROR;
}

NPUTF8* NpapiTestHost::utf8FromIdentifier(NPIdentifier identifier) {
    // Searches by address rather than reading through the identifier, which might point to an
    // integer. The caller owns the copy and frees it with memFree.
    for (const auto& [name, slot] : stringIds_) {
        if (slot.get() == identifier) {
            return copyText(name);
        }
    }
    return nullptr;
}

bool NpapiTestHost::getPropertyOf(NPObject* object, NPIdentifier name, NPVariant* result) {
    if (object == nullptr || object->_class == nullptr || object->_class->getProperty == nullptr) {
        return false;
    }
    return object->_class->getProperty(object, name, result);
}

void NpapiTestHost::releaseVariantValue(NPVariant* variant) {
    if (variant->type == NPVariantType_String) {
        memFree(const_cast<NPUTF8*>(variant->value.stringValue.UTF8Characters));
    } else if (variant->type == NPVariantType_Object) {
        releaseObjectReference(variant->value.objectValue);
    }
    // Marking the variant void makes a second release of it do nothing.
    variant->type = NPVariantType_Void;
}

char* NpapiTestHost::copyText(const std::string& text) {
    // One extra byte holds the terminating zero: "abc" takes 4. The block counts as a live
    // allocation until memFree gets it back.
    auto* buffer = static_cast<char*>(memAlloc(static_cast<uint32_t>(text.size() + 1)));
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return buffer;
}

}  // namespace orv
