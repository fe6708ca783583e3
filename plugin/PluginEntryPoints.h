// Loader entry points and instance functions that the browser binds.
#pragma once

#include "plugin/Export.h"
#include "plugin/Npapi.h"

extern "C" {
// The MIME type under which pages embed the plug-in, in the loader's "type:extensions:description"
// form.
ORV_EXPORT const char* NP_GetMIMEDescription();
// The plug-in's name and description, asked before any instance exists.
ORV_EXPORT NPError NP_GetValue(void* future, NPPVariable variable, void* value);
// Stores the browser's table; fills pluginFuncs, when given, as NP_GetEntryPoints does.
ORV_EXPORT NPError NP_Initialize(NPNetscapeFuncs* browserFuncs, NPPluginFuncs* pluginFuncs);
ORV_EXPORT NPError NP_GetEntryPoints(NPPluginFuncs* pluginFuncs);
ORV_EXPORT void NP_Shutdown();

ORV_EXPORT NPError NPP_New(NPMIMEType pluginType, NPP instance, uint16_t mode, int16_t argc,
                           char* argn[], char* argv[], NPSavedData* saved);
ORV_EXPORT NPError NPP_Destroy(NPP instance, NPSavedData** save);
ORV_EXPORT NPError NPP_SetWindow(NPP instance, NPWindow* window);
ORV_EXPORT NPError NPP_NewStream(NPP instance, NPMIMEType type, NPStream* stream, NPBool seekable,
                                 uint16_t* stype);
ORV_EXPORT NPError NPP_DestroyStream(NPP instance, NPStream* stream, NPReason reason);
ORV_EXPORT void NPP_StreamAsFile(NPP instance, NPStream* stream, const char* fname);
ORV_EXPORT int32_t NPP_WriteReady(NPP instance, NPStream* stream);
ORV_EXPORT int32_t NPP_Write(NPP instance, NPStream* stream, int32_t offset, int32_t len,
                             void* buffer);
ORV_EXPORT void NPP_Print(NPP instance, NPPrint* platformPrint);
ORV_EXPORT int16_t NPP_HandleEvent(NPP instance, void* event);
ORV_EXPORT void NPP_URLNotify(NPP instance, const char* url, NPReason reason, void* notifyData);
ORV_EXPORT NPError NPP_GetValue(NPP instance, NPPVariable variable, void* value);
ORV_EXPORT NPError NPP_SetValue(NPP instance, NPNVariable variable, void* value);
}
