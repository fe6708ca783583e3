#include "plugin/PluginEntryPoints.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "plugin/Browser.h"
#include "plugin/CBoundary.h"
#include "plugin/LoginCheckObject.h"
#include "plugin/PluginInstance.h"

namespace {

// The table must reach past its last entry that the plug-in fills: 60 bytes on a 32-bit build.
constexpr size_t kMinimumPluginFuncsSize =
    offsetof(NPPluginFuncs, setvalue) + sizeof(NPPluginFuncs::setvalue);

constexpr const char* kMimeDescription = "application/x-orv-login-check::Orv login check";
constexpr const char* kPluginName = "Orv Login Check";
constexpr const char* kPluginDescription =
    "Lets pages of the Orv browser's sites read the messaging client's login state.";

bool browserSupports(NPP instance, NPNVariable question) {
    NPBool supported = false;
    return orv::Browser::getValue(instance, question, &supported) == NPERR_NO_ERROR && supported;
}

// An instance whose scriptable object is being decided; page script that the check runs (a
// getter) may destroy it. Nested decisions link outwards.
struct Decision {
    NPP instance;
    bool destroyed;
    Decision* outer;
};
Decision* decisions = nullptr;

void detachRecord(NPP instance) {
    std::free(instance->pdata);
    instance->pdata = nullptr;
}

}  // namespace

extern "C" {

const char* NP_GetMIMEDescription() {
    return kMimeDescription;
}

NPError NP_GetValue(void* /*future*/, NPPVariable variable, void* value) {
    if (value == nullptr) {
        return NPERR_GENERIC_ERROR;
    }
    switch (variable) {
        case NPPVpluginNameString:
            *static_cast<const char**>(value) = kPluginName;
            return NPERR_NO_ERROR;
        case NPPVpluginDescriptionString:
            *static_cast<const char**>(value) = kPluginDescription;
            return NPERR_NO_ERROR;
        default:
            return NPERR_GENERIC_ERROR;
    }
}

NPError NP_Initialize(NPNetscapeFuncs* browserFuncs, NPPluginFuncs* pluginFuncs) {
    orv::Browser::setTable(browserFuncs);
    return pluginFuncs == nullptr ? NPERR_NO_ERROR : NP_GetEntryPoints(pluginFuncs);
}

NPError NP_GetEntryPoints(NPPluginFuncs* pluginFuncs) {
    if (pluginFuncs == nullptr || pluginFuncs->size < kMinimumPluginFuncsSize) {
        return NPERR_INVALID_FUNCTABLE_ERROR;
    }
    pluginFuncs->newp = &NPP_New;
    pluginFuncs->destroy = &NPP_Destroy;
    pluginFuncs->setwindow = &NPP_SetWindow;
    pluginFuncs->newstream = &NPP_NewStream;
    pluginFuncs->destroystream = &NPP_DestroyStream;
    pluginFuncs->asfile = &NPP_StreamAsFile;
    pluginFuncs->writeready = &NPP_WriteReady;
    pluginFuncs->write = &NPP_Write;
    pluginFuncs->print = &NPP_Print;
    pluginFuncs->event = &NPP_HandleEvent;
    pluginFuncs->urlnotify = &NPP_URLNotify;
    pluginFuncs->getvalue = &NPP_GetValue;
    pluginFuncs->setvalue = &NPP_SetValue;
    return NPERR_NO_ERROR;
}

void NP_Shutdown() {}

NPError NPP_New(NPMIMEType /*pluginType*/, NPP instance, uint16_t /*mode*/, int16_t /*argc*/,
                char* /*argn*/[], char* /*argv*/[], NPSavedData* /*saved*/) {
    if (instance == nullptr) {
        return NPERR_INVALID_INSTANCE_ERROR;
    }
    auto* record = static_cast<orv::PluginInstance*>(std::calloc(1, sizeof(orv::PluginInstance)));
    if (record == nullptr) {
        return NPERR_OUT_OF_MEMORY_ERROR;
    }
    record->npp = instance;
    instance->pdata = record;

    // The plug-in draws nothing, so it needs no window of its own. A refused instance is never
    // destroyed by the browser, so its record goes now.
    if (!browserSupports(instance, NPNVSupportsWindowless)) {
        detachRecord(instance);
        return NPERR_INCOMPATIBLE_VERSION_ERROR;
    }
    orv::Browser::setValue(instance, NPPVpluginWindowBool, nullptr);  // false: windowless
    return NPERR_NO_ERROR;
}

NPError NPP_Destroy(NPP instance, NPSavedData** /*save*/) {
    if (instance == nullptr) {
        return NPERR_INVALID_INSTANCE_ERROR;
    }
    orv::LoginCheckObject::instanceDestroyed(instance);
    for (Decision* decision = decisions; decision != nullptr; decision = decision->outer) {
        decision->destroyed = decision->destroyed || decision->instance == instance;
    }
    detachRecord(instance);
    return NPERR_NO_ERROR;
}

NPError NPP_SetWindow(NPP instance, NPWindow* window) {
    if (instance == nullptr || instance->pdata == nullptr) {
        return NPERR_INVALID_INSTANCE_ERROR;
    }
    if (window != nullptr) {
        static_cast<orv::PluginInstance*>(instance->pdata)->window = *window;
    }
    return NPERR_NO_ERROR;
}

NPError NPP_NewStream(NPP /*instance*/, NPMIMEType /*type*/, NPStream* /*stream*/,
                      NPBool /*seekable*/, uint16_t* stype) {
    if (stype != nullptr) {
        *stype = NP_ASFILEONLY;
    }
    return NPERR_NO_ERROR;
}

NPError NPP_DestroyStream(NPP /*instance*/, NPStream* /*stream*/, NPReason /*reason*/) {
    return NPERR_NO_ERROR;
}

void NPP_StreamAsFile(NPP /*instance*/, NPStream* /*stream*/, const char* /*fname*/) {}

int32_t NPP_WriteReady(NPP /*instance*/, NPStream* /*stream*/) {
    return 0;
}

int32_t NPP_Write(NPP /*instance*/, NPStream* /*stream*/, int32_t /*offset*/, int32_t /*len*/,
                  void* /*buffer*/) {
    return 0;
}

void NPP_Print(NPP /*instance*/, NPPrint* /*platformPrint*/) {}

int16_t NPP_HandleEvent(NPP /*instance*/, void* /*event*/) {
    return 0;
}

void NPP_URLNotify(NPP /*instance*/, const char* /*url*/, NPReason /*reason*/,
                   void* /*notifyData*/) {}

NPError NPP_GetValue(NPP instance, NPPVariable variable, void* value) {
    if (instance == nullptr || value == nullptr) {
        return NPERR_GENERIC_ERROR;
    }
    if (variable == NPPVpluginNeedsXEmbed) {
        *static_cast<NPBool*>(value) = false;  // windowless: nothing to embed
        return NPERR_NO_ERROR;
    }
    if (variable != NPPVpluginScriptableNPObject) {
        return NPERR_GENERIC_ERROR;
    }
    // A page whose check cannot be made counts as refused.
    Decision decision{instance, false, decisions};
    decisions = &decision;
    NPClass* objectClass = orv::answerAtCBoundary<NPClass*>(
        &orv::refusedScriptingClass, [&] { return orv::LoginCheckObject::classFor(instance); });
    decisions = decision.outer;
    if (decision.destroyed) {
        return NPERR_GENERIC_ERROR;
    }
    NPObject* object = orv::Browser::createObject(instance, objectClass);
    if (object == nullptr) {
        return NPERR_GENERIC_ERROR;
    }
    *static_cast<NPObject**>(value) = object;
    return NPERR_NO_ERROR;
}

NPError NPP_SetValue(NPP /*instance*/, NPNVariable /*variable*/, void* /*value*/) {
    return NPERR_GENERIC_ERROR;
}

}  // extern "C"
