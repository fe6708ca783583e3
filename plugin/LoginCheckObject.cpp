#include "plugin/LoginCheckObject.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "plugin/AllowedOrigins.h"
#include "plugin/Browser.h"
#include "plugin/CBoundary.h"
#include "plugin/DiagnosticLog.h"
#include "plugin/MethodTable.h"
#include "plugin/OriginParser.h"

namespace orv {

namespace {

constexpr NPClass kLoginCheckClass = {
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

// The browser calls on one thread.
LoginCheckObject* liveObjects = nullptr;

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

// Text the browser allocated (an identifier's name), given back when it goes out of scope.
struct BrowserTextRelease {
    void operator()(NPUTF8* text) const { Browser::memFree(text); }
};
using BrowserText = std::unique_ptr<NPUTF8, BrowserTextRelease>;

struct BrowserObjectRelease {
    void operator()(NPObject* object) const { Browser::releaseObject(object); }
};
using BrowserObject = std::unique_ptr<NPObject, BrowserObjectRelease>;

// A property value read from a page object, released when it goes out of scope.
class PropertyValue {
  public:
    PropertyValue(NPP npp, NPObject* object, const char* name) {
        value_.type = NPVariantType_Void;
        value_.value.objectValue = nullptr;
        held_ = object != nullptr &&
                Browser::getProperty(npp, object, Browser::getStringIdentifier(name), &value_);
    }
    ~PropertyValue() {
        if (held_) {
            Browser::releaseVariantValue(&value_);
        }
    }
    PropertyValue(const PropertyValue&) = delete;
    PropertyValue& operator=(const PropertyValue&) = delete;

    NPObject* object() const {
        return held_ && value_.type == NPVariantType_Object ? value_.value.objectValue : nullptr;
    }
    std::optional<std::string_view> text() const {
        const NPString& text = value_.value.stringValue;
        if (!held_ || value_.type != NPVariantType_String ||
            (text.UTF8Characters == nullptr && text.UTF8Length != 0)) {
            return std::nullopt;
        }
        return text.UTF8Length == 0 ? std::string_view()
                                    : std::string_view(text.UTF8Characters, text.UTF8Length);
    }

  private:
    NPVariant value_;
    bool held_ = false;
};

bool isClientDataAllowed(const MethodTable::Method& method, NPObject* npobj) {
    if (!method.clientData) {
        return true;
    }
    std::string refusal = LoginCheckObject::refusal(asLoginCheck(npobj));
    if (refusal.empty() && asLoginCheck(npobj)->npp == nullptr) {
        refusal = "the instance went during the check";
    }
    if (refusal.empty() && npobj->_class != &scriptingClass) {
        refusal = "the object was made for a refused page";
    }
    if (!refusal.empty()) {
        DiagnosticLog::write(std::string(method.name) + " refused: " + refusal);
    }
    return refusal.empty();
}

}  // namespace

bool LoginCheckObject::originIsAllowed(const LoginCheckObject* object) {
    return refusal(object).empty();
}

std::string LoginCheckObject::refusal(const LoginCheckObject* object) {
    if (object == nullptr) {
        return "the instance is gone";
    }
    return refusal(object->npp);
}

std::string LoginCheckObject::refusal(NPP npp) {
    if (npp == nullptr) {
        return "the instance is gone";
    }
    NPObject* windowObject = nullptr;
    if (Browser::getValue(npp, NPNVWindowNPObject, &windowObject) != NPERR_NO_ERROR ||
        windowObject == nullptr) {
        return "no window object";
    }
    const BrowserObject window(windowObject);
    const PropertyValue location(npp, window.get(), "location");
    if (location.object() == nullptr) {
        return "no page location";
    }
    const PropertyValue href(npp, location.object(), "href");
    const auto text = href.text();
    if (!text) {
        return "no page address";
    }
    const auto origin = OriginParser::originOf(*text);
    if (!origin) {
        return "a page address without an origin";
    }
    if (!AllowedOrigins::configured().contains(*origin)) {
        return "origin " + *origin + " is not allowed";
    }
    // The browser lets a page read the top page's location only when both are of one origin or
    // both set one document.domain; the second lets the top page script this one, and setting
    // document.domain to the page's own host, or faking what it reads, cannot be seen here. Read
    // before document.domain, whose getter may be page script.
    const PropertyValue top(npp, window.get(), "top");
    const PropertyValue topLocation(npp, top.object(), "location");
    const PropertyValue topHref(npp, topLocation.object(), "href");
    if (const auto topText = topHref.text()) {
        const auto topOrigin = OriginParser::originOf(*topText);
        if (topOrigin != origin) {
            return "the top page " + topOrigin.value_or("without an origin") + " can script it";
        }
    }
    // A page that set document.domain lets pages of every site under that domain script it.
    const PropertyValue document(npp, window.get(), "document");
    const PropertyValue domain(npp, document.object(), "domain");
    const auto domainText = domain.text();
    if (!domainText) {
        return "no document domain";
    }
    if (!OriginParser::isHostOf(*domainText, *origin)) {
        return "document.domain differs from the host of " + *origin;
    }
    return {};
}

void LoginCheckObject::instanceDestroyed(NPP npp) {
    for (LoginCheckObject* object = liveObjects; object != nullptr; object = object->next) {
        if (object->npp == npp) {
            object->npp = nullptr;
        }
    }
}

NPClass* LoginCheckObject::classFor(NPP npp) {
    return refusal(npp).empty() ? &scriptingClass : &refusedScriptingClass;
}

// The same functions under a record of their own for pages refused when their object is made: a
// browser that remembers per class the methods it found (QtWebKit does) then never shows such a
// page a method that an allowed page used.
NPClass refusedScriptingClass = kLoginCheckClass;

}  // namespace orv

using orv::Browser;
using orv::LoginCheckObject;
using orv::MethodTable;

extern "C" {

NPClass scriptingClass = orv::kLoginCheckClass;

NPObject* NPP_Allocate(NPP npp, NPClass* aClass) {
    auto* object = new (std::nothrow) LoginCheckObject{};
    if (object == nullptr) {
        return nullptr;
    }
    object->header._class = aClass;
    object->npp = npp;
    object->next = orv::liveObjects;
    if (object->next != nullptr) {
        object->next->previous = object;
    }
    orv::liveObjects = object;
    return &object->header;
}

void NPP_Deallocate(NPObject* npobj) {
    LoginCheckObject* object = orv::asLoginCheck(npobj);
    if (object == nullptr) {
        return;
    }
    (object->previous != nullptr ? object->previous->next : orv::liveObjects) = object->next;
    if (object->next != nullptr) {
        object->next->previous = object->previous;
    }
    delete object;
}

void NPP_Invalidate(NPObject* npobj) {
    if (npobj != nullptr) {
        orv::asLoginCheck(npobj)->npp = nullptr;
    }
}

bool NPP_HasMethod(NPObject* npobj, NPIdentifier name) {
    return orv::answerAtCBoundary(false, [&] {
        const orv::BrowserText text(Browser::utf8FromIdentifier(name));
        if (!text) {
            return false;
        }
        const MethodTable::Method* method = MethodTable::find(text.get());
        return method != nullptr && orv::isClientDataAllowed(*method, npobj);
    });
}

bool NPP_Invoke(NPObject* npobj, NPIdentifier name, const NPVariant* /*args*/,
                uint32_t /*argCount*/, NPVariant* result) {
    // Whatever happens, the call succeeds; a failure leaves the result as the browser set it.
    return orv::answerAtCBoundary(true, [&] {
        const orv::BrowserText text(Browser::utf8FromIdentifier(name));
        if (!text) {
            return true;
        }
        const MethodTable::Method* method = MethodTable::find(text.get());
        if (method != nullptr && result != nullptr && orv::isClientDataAllowed(*method, npobj)) {
            orv::setMethodResult(*method, result);
        }
        return true;
    });
}

bool NPP_HasProperty(NPObject* /*npobj*/, NPIdentifier /*name*/) {
    return false;
}

bool NPP_GetProperty(NPObject* /*npobj*/, NPIdentifier name, NPVariant* result) {
    return orv::answerAtCBoundary(false, [&] {
        const orv::BrowserText text(Browser::utf8FromIdentifier(name));
        return text && result != nullptr && std::strncmp(text.get(), "tagName", 7) == 0 &&
               orv::setStringResult("embed", result);
    });
}

}  // extern "C"
