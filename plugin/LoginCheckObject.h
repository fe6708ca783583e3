#pragma once

#include "plugin/Export.h"
#include "plugin/Npapi.h"

#include <string>

namespace orv {

// The scriptable object: the browser's object header followed by the instance it was made for
// (null once the browser has invalidated it).
struct LoginCheckObject {
    NPObject header;
    NPP npp;
    // Every live object is on one list, so that destroying an instance can reach those made for it.
    LoginCheckObject* previous;
    LoginCheckObject* next;

    // Whether the page that holds the object may read the messaging client's values. Asked afresh
    // on every call.
    static bool originIsAllowed(const LoginCheckObject* object);
    // Why it may not ("origin https://a.example is not allowed"); empty when it may.
    static std::string refusal(const LoginCheckObject* object);
    static std::string refusal(NPP npp);
    // The class record for a new object of the instance: scriptingClass while its page is
    // allowed, else refusedScriptingClass, whose objects never give client data.
    static NPClass* classFor(NPP npp);
    // The instance is being destroyed: its objects, which the page may still hold (QtWebKit does
    // not invalidate them), forget it as an invalidated object does.
    static void instanceDestroyed(NPP npp);
};

extern NPClass refusedScriptingClass;

}  // namespace orv

extern "C" {
ORV_EXPORT extern NPClass scriptingClass;

ORV_EXPORT NPObject* NPP_Allocate(NPP npp, NPClass* aClass);
ORV_EXPORT void NPP_Deallocate(NPObject* npobj);
ORV_EXPORT void NPP_Invalidate(NPObject* npobj);
ORV_EXPORT bool NPP_HasMethod(NPObject* npobj, NPIdentifier name);
ORV_EXPORT bool NPP_Invoke(NPObject* npobj, NPIdentifier name, const NPVariant* args,
                           uint32_t argCount, NPVariant* result);
ORV_EXPORT bool NPP_HasProperty(NPObject* npobj, NPIdentifier name);
ORV_EXPORT bool NPP_GetProperty(NPObject* npobj, NPIdentifier name, NPVariant* result);
}
