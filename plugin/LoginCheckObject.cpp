#include "plugin/LoginCheckObject.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "plugin/AllowedOrigins.h"
#include "plugin/Browser.h"
#include "plugin/MethodTable.h"
#include "plugin/OriginParser.h"

namespace orv {

namespace {

LoginCheckObject* asLoginCheck(NPObject* npobj) {
    // The header is the first member, so the object and its header share one address.
    return reinterpret_cast<LoginCheckObject*>(npobj);
}

// Hands a copy of text to the browser as a string result; the copy comes from the browser's
// allocator because the browser frees it when it releases the result.
bool setStringResult(std::string_view text, NPVariant* result) {
    auto* buffer = static_cast<char*>(Browser::memAlloc(static_cast<uint32_t>(text.size() + 1)));
    if (buffer == nullptr) {
        return false;
    }
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    result->type = NPVariantType_String;
    result->value.stringValue.UTF8Characters = buffer;
    result->value.stringValue.UTF8Length = static_cast<uint32_t>(text.size());
    return true;
}

void setNullResult(NPVariant* result) {
    result->type = NPVariantType_Null;
    result->value.objectValue = nullptr;
}

void setMethodResult(const MethodTable::Method& method, NPVariant* result) {
    switch (method.kind) {
        case MethodTable::Kind::FixedBool:
            result->type = NPVariantType_Bool;
            result->value.boolValue = method.fixedValue != 0;
            break;
        case MethodTable::Kind::FixedInt:
            result->type = NPVariantType_Int32;
            result->value.intValue = method.fixedValue;
            break;
        case MethodTable::Kind::IntegerRequest:
            result->type = NPVariantType_Int32;
            result->value.intValue = method.integerRequest();
            break;
        case MethodTable::Kind::TextRequest: {
            // No text (client absent, silent or refusing) reads as null on the page.
            char* text = method.textRequest();
            if (text == nullptr || !setStringResult(std::string_view(text), result)) {
                setNullResult(result);
            }
            std::free(text);
            break;
        }
    }
}

bool readHref(NPP npp, NPObject* window, std::string* href) {
    bool found = false;
    NPVariant location{};
    location.type = NPVariantType_Void;
    if (!Browser::getProperty(npp, window, Browser::getStringIdentifier("location"), &location)) {
        return false;
    }
    if (location.type == NPVariantType_Object && location.value.objectValue != nullptr) {
        NPVariant value{};
        value.type = NPVariantType_Void;
        if (Browser::getProperty(npp, location.value.objectValue,
                                 Browser::getStringIdentifier("href"), &value)) {
            const NPString& text = value.value.stringValue;
            if (value.type == NPVariantType_String &&
                (text.UTF8Characters != nullptr || text.UTF8Length == 0)) {
                href->assign(text.UTF8Characters == nullptr ? "" : text.UTF8Characters,
                             text.UTF8Length);
                found = true;
            }
            Browser::releaseVariantValue(&value);
        }
    }
    Browser::releaseVariantValue(&location);
    return found;
}

}  // namespace

bool LoginCheckObject::originIsAllowed(const LoginCheckObject* object) {
    if (object == nullptr || object->npp == nullptr) {
        return false;
    }
    NPObject* window = nullptr;
    if (Browser::getValue(object->npp, NPNVWindowNPObject, &window) != NPERR_NO_ERROR ||
        window == nullptr) {
        return false;
    }
    std::string href;
    const bool readable = readHref(object->npp, window, &href);
    Browser::releaseObject(window);
    if (!readable) {
        return false;
    }
    const auto origin = OriginParser::originOf(href);
    return origin && AllowedOrigins::configured().contains(*origin);
}

}  // namespace orv

using orv::Browser;
using orv::LoginCheckObject;
using orv::MethodTable;

extern "C" {

NPClass scriptingClass = {
    NP_CLASS_STRUCT_VERSION_CTOR,
    &NPP_Allocate,
    &NPP_Deallocate,
    &NPP_Invalidate,
    &NPP_HasMethod,
    &NPP_Invoke,
    nullptr,
    &NPP_HasProperty,
    &NPP_GetProperty,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

NPObject* NPP_Allocate(NPP npp, NPClass* aClass) {
    auto* object = new (std::nothrow) LoginCheckObject{};
    if (object == nullptr) {
        return nullptr;
    }
    object->header._class = aClass;
    object->npp = npp;
    return &object->header;
}

void NPP_Deallocate(NPObject* npobj) {
    delete orv::asLoginCheck(npobj);
}

void NPP_Invalidate(NPObject* npobj) {
    if (npobj != nullptr) {
        orv::asLoginCheck(npobj)->npp = nullptr;
    }
}

bool NPP_HasMethod(NPObject* npobj, NPIdentifier name) {
    NPUTF8* text = Browser::utf8FromIdentifier(name);
    if (text == nullptr) {
        return false;
    }
    const MethodTable::Method* method = MethodTable::find(text);
    const bool answer =
        method != nullptr &&
        (!method->clientData || LoginCheckObject::originIsAllowed(orv::asLoginCheck(npobj)));
    Browser::memFree(text);
    return answer;
}

bool NPP_Invoke(NPObject* npobj, NPIdentifier name, const NPVariant* /*args*/,
                uint32_t /*argCount*/, NPVariant* result) {
    NPUTF8* text = Browser::utf8FromIdentifier(name);
    if (text == nullptr) {
        return true;
    }
    const MethodTable::Method* method = MethodTable::find(text);
    if (method != nullptr && result != nullptr &&
        (!method->clientData || LoginCheckObject::originIsAllowed(orv::asLoginCheck(npobj)))) {
        orv::setMethodResult(*method, result);
    }
    Browser::memFree(text);
    return true;
}

bool NPP_HasProperty(NPObject* /*npobj*/, NPIdentifier /*name*/) {
    return false;
}

bool NPP_GetProperty(NPObject* /*npobj*/, NPIdentifier name, NPVariant* result) {
    NPUTF8* text = Browser::utf8FromIdentifier(name);
    if (text == nullptr) {
        return false;
    }
    const bool answer = result != nullptr && std::strncmp(text, "tagName", 7) == 0 &&
                        orv::setStringResult("embed", result);
    Browser::memFree(text);
    return answer;
}

}  // extern "C"
