/*
 * Holds one process-wide pointer to the browser's function table and sends every wrapped call
 * through a lookup that gives null for an entry the table cannot supply. setTable has to run
 * first; until then the wrappers return null, false or NPERR_GENERIC_ERROR, and the freeing ones
 * do nothing. The pointer is borrowed, not copied, so the table must stay alive while it is set.
 */
#include "plugin/Browser.h"

#include <cstddef>

namespace orv {

namespace {

NPNetscapeFuncs* browser = nullptr;

// F is deduced from the member, so each wrapper gets a pointer of the entry's exact type.
template <typename F>
F entry(F NPNetscapeFuncs::*member) {
    NPNetscapeFuncs* table = browser;
    if (table == nullptr) {
        return nullptr;
    }
    const auto offset = static_cast<size_t>(reinterpret_cast<const char*>(&(table->*member)) -
                                            reinterpret_cast<const char*>(table));
    // The table's size field says how many bytes it really has, so it is checked before the member
    // is read. An 8-byte pointer at offset 16 needs a size of at least 24.
    if (table->size < offset + sizeof(F)) {
        return nullptr;
    }
    return table->*member;
}

}  // namespace

void Browser::setTable(NPNetscapeFuncs* table) {
    browser = table;
}

NPNetscapeFuncs* Browser::table() {
    return browser;
}

void* Browser::memAlloc(uint32_t size) {
    const auto call = entry(&NPNetscapeFuncs::memalloc);
    return call ? call(size) : nullptr;
}

void Browser::memFree(void* ptr) {
    const auto call = entry(&NPNetscapeFuncs::memfree);
    if (call && ptr) {
        call(ptr);
    }
}

NPUTF8* Browser::utf8FromIdentifier(NPIdentifier identifier) {
    const auto call = entry(&NPNetscapeFuncs::utf8fromidentifier);
    return call ? call(identifier) : nullptr;
}

NPIdentifier Browser::getStringIdentifier(const NPUTF8* name) {
    const auto call = entry(&NPNetscapeFuncs::getstringidentifier);
    return call ? call(name) : nullptr;
}

NPError Browser::getValue(NPP instance, NPNVariable variable, void* value) {
    const auto call = entry(&NPNetscapeFuncs::getvalue);
    return call ? call(instance, variable, value) : NPERR_GENERIC_ERROR;
}

NPError Browser::setValue(NPP instance, NPPVariable variable, void* value) {
    const auto call = entry(&NPNetscapeFuncs::setvalue);
    return call ? call(instance, variable, value) : NPERR_GENERIC_ERROR;
}

NPObject* Browser::createObject(NPP instance, NPClass* aClass) {
    const auto call = entry(&NPNetscapeFuncs::createobject);
    return call ? call(instance, aClass) : nullptr;
}

bool Browser::getProperty(NPP instance, NPObject* object, NPIdentifier name, NPVariant* result) {
    const auto call = entry(&NPNetscapeFuncs::getproperty);
    // When the entry is absent, result is left untouched, so callers must initialise it
    // themselves.
    return call && call(instance, object, name, result);
}

void Browser::releaseObject(NPObject* object) {
    const auto call = entry(&NPNetscapeFuncs::releaseobject);
    if (call && object) {
        call(object);
    }
}

void Browser::releaseVariantValue(NPVariant* variant) {
    const auto call = entry(&NPNetscapeFuncs::releasevariantvalue);
    if (call && variant) {
        call(variant);
    }
}

}  // namespace orv
