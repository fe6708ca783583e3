#pragma once

#include <cstdint>

#include "plugin/Npapi.h"

namespace orv {

// The browser's function table handed over by NP_Initialize, and checked calls into it. An entry
// that the table lacks (no table, a table too short to hold it, or a null pointer) makes its call
// fail the way the entry itself reports failure.
class Browser {
  public:
    static void setTable(NPNetscapeFuncs* table);
    static NPNetscapeFuncs* table();

    static void* memAlloc(uint32_t size);
    static void memFree(void* ptr);
    static NPUTF8* utf8FromIdentifier(NPIdentifier identifier);
    static NPIdentifier getStringIdentifier(const NPUTF8* name);
    static NPError getValue(NPP instance, NPNVariable variable, void* value);
    static NPError setValue(NPP instance, NPPVariable variable, void* value);
    static NPObject* createObject(NPP instance, NPClass* aClass);
    static bool getProperty(NPP instance, NPObject* object, NPIdentifier name, NPVariant* result);
    static void releaseObject(NPObject* object);
    static void releaseVariantValue(NPVariant* variant);
};

}  // namespace orv
