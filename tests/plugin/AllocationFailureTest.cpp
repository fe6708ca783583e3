// Allocation failure inside the plug-in: whichever allocation fails, no exception reaches the
// browser, the answer is the normal one or the empty one, and nothing the browser handed over is
// kept. This executable replaces the global operator new to fail one chosen allocation.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "tests/plugin/PluginHarness.h"
#include "tests/plugin/SimulatorProcess.h"
#include "tests/plugin/TemporaryRuntimeDir.h"

namespace {

// At -1 nothing is due to fail and allocations are not counted.
long failAtAllocation = -1;  // counts down; the allocation that finds it at 0 fails
// Tells failEachAllocation whether the chosen allocation was reached at all during the call.
bool failureInjected = false;

// With the counter at 2, two allocations succeed and the third throws. The counter is switched off
// before the throw, so each arming causes a single failure and the code that handles it can
// allocate again.
void* allocate(std::size_t size) {
    if (failAtAllocation == 0) {
        failAtAllocation = -1;
        failureInjected = true;
        throw std::bad_alloc();
    }
    if (failAtAllocation > 0) {
        --failAtAllocation;
    }
    // operator new must return a non-null pointer even for size zero, for which malloc may return
    // null.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

}  // namespace

// All the replaced forms draw on the one countdown in allocate, so array and nothrow requests are
// numbered together with plain ones.
void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
// The nothrow forms too, or a sanitizer's own would pair with the deletes below.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // A nothrow request must report the injected failure as null; an exception leaving a noexcept
    // function would end the process.
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
// The memory comes from malloc, so every form of delete has to hand it to free.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace orv {
namespace {

// A browser whose callbacks never use operator new, so that every injected failure is the
// plug-in's own. Identifiers are interned C strings; everything it hands over is counted.
namespace browser {

// Borrowed pointers into the fixture's page_ and domain_, which must stay unchanged while the
// plug-in may ask for them.
const char* pageUrl = "";
const char* pageDomain = "";
// Raised by copy and memAlloc, lowered by memFree; it must be back at 0 after every run.
int liveBuffers = 0;
NPClass pageClass{};
// The browser's own reference is the starting 1. Balanced retains and releases return the count to
// 1, which failEachAllocation checks for the window and the location.
NPObject window{&pageClass, 1};
NPObject location{&pageClass, 1};
NPObject document{&pageClass, 1};
// Interned names are kept until the process ends. Unused slots are null and follow the used ones.
const char* names[64] = {};

NPIdentifier getStringIdentifier(const NPUTF8* name) {
    // A new name is stored in the first free slot and then matches itself in the comparison below.
    // Equal names therefore give the same pointer, and getProperty can compare identifiers
    // directly. With all 64 slots taken by other names the result is null.
    for (const char*& slot : names) {
        if (slot == nullptr) {
            slot = strdup(name);
        }
        if (std::strcmp(slot, name) == 0) {
            return const_cast<char*>(slot);
        }
    }
    return nullptr;
}
// strdup allocates with malloc, so browser strings do not use up the countdown.
char* copy(const char* text) {
    ++liveBuffers;
    return strdup(text);
}
NPUTF8* utf8FromIdentifier(NPIdentifier identifier) {
    return identifier == nullptr ? nullptr : copy(static_cast<const char*>(identifier));
}
void* memAlloc(uint32_t size) {
    ++liveBuffers;
    return std::malloc(size == 0 ? 1 : size);
}
void memFree(void* p) {
    --liveBuffers;
    std::free(p);
}
NPObject* retainObject(NPObject* object) {
    ++object->referenceCount;
    return object;
}
void releaseObject(NPObject* object) {
    // pageClass has no deallocate function, hence the null check.
    if (--object->referenceCount == 0 && object->_class->deallocate != nullptr) {
        object->_class->deallocate(object);
    }
}
// The plug-in's class allocates the object; the browser then sets its class and first reference. A
// null from allocate is passed on, which is how a failed object allocation reaches NPP_GetValue.
NPObject* createObject(NPP npp, NPClass* aClass) {
    NPObject* object = aClass->allocate(npp, aClass);
    if (object != nullptr) {
        object->_class = aClass;
        object->referenceCount = 1;
    }
    return object;
}
// The window is handed out with a reference that the caller must release. Windowless support has
// to be reported as true, or NPP_New refuses the instance.
NPError getValue(NPP /*npp*/, NPNVariable variable, void* value) {
    if (variable == NPNVWindowNPObject) {
        *static_cast<NPObject**>(value) = retainObject(&window);
        return NPERR_NO_ERROR;
    }
    if (variable == NPNVSupportsWindowless) {
        *static_cast<NPBool*>(value) = true;
        return NPERR_NO_ERROR;
    }
    return NPERR_GENERIC_ERROR;
}
NPError setValue(NPP /*npp*/, NPPVariable /*variable*/, void* /*value*/) {
    return NPERR_NO_ERROR;
}
// Answers just the two paths window.location.href and window.document.domain; any other property
// is reported as missing. Objects come back retained and strings as counted copies, so a result
// that is not released shows up in the checks after the run.
bool getProperty(NPP /*npp*/, NPObject* object, NPIdentifier name, NPVariant* result) {
    if (object == &window && name == getStringIdentifier("location")) {
        result->type = NPVariantType_Object;
        result->value.objectValue = retainObject(&location);
        return true;
    }
    if (object == &window && name == getStringIdentifier("document")) {
        result->type = NPVariantType_Object;
        result->value.objectValue = retainObject(&document);
        return true;
    }
    const char* text = object == &location && name == getStringIdentifier("href")     ? pageUrl
                       : object == &document && name == getStringIdentifier("domain") ? pageDomain
                                                                                      : nullptr;
    if (text != nullptr) {
        result->type = NPVariantType_String;
        result->value.stringValue = {copy(text), static_cast<uint32_t>(std::strlen(text))};
        return true;
    }
    return false;
}
void releaseVariantValue(NPVariant* variant) {
    if (variant->type == NPVariantType_String) {
        memFree(const_cast<NPUTF8*>(variant->value.stringValue.UTF8Characters));
    } else if (variant->type == NPVariantType_Object) {
        releaseObject(variant->value.objectValue);
    }
    // Marking the variant void makes a second release harmless.
    variant->type = NPVariantType_Void;
}

// Functions not set here stay null.
NPNetscapeFuncs table() {
    NPNetscapeFuncs funcs{};
    funcs.size = sizeof funcs;
    funcs.memalloc = &memAlloc;
    funcs.memfree = &memFree;
    funcs.getvalue = &getValue;
    funcs.setvalue = &setValue;
    funcs.getstringidentifier = &getStringIdentifier;
    funcs.utf8fromidentifier = &utf8FromIdentifier;
    funcs.createobject = &createObject;
    funcs.retainobject = &retainObject;
    funcs.releaseobject = &releaseObject;
    funcs.getproperty = &getProperty;
    funcs.releasevariantvalue = &releaseVariantValue;
    return funcs;
}

}  // namespace browser

// What a call gave, read once allocations work again.
struct Answer {
    // Text form of the result, so that values of different types can be compared in one way.
    std::string value;
    bool operator==(const Answer&) const = default;
};

// Strings are quoted, so the text "5" and the number 5 give different descriptions. Building the
// result may allocate, so callers switch the countdown off first.
std::string describe(const NPVariant& variant) {
    switch (variant.type) {
        case NPVariantType_Void:
            return "void";
        case NPVariantType_Null:
            return "null";
        case NPVariantType_Bool:
            return variant.value.boolValue ? "true" : "false";
        case NPVariantType_Int32:
            return std::to_string(variant.value.intValue);
        case NPVariantType_String:
            return std::string("\"")
                .append(variant.value.stringValue.UTF8Characters,
                        variant.value.stringValue.UTF8Length)
                .append("\"");
        default:
            return "other";
    }
}

class AllocationFailureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (PluginHarness::allowedPage().empty()) {
            GTEST_SKIP() << "no allowed origin configured";
        }
        page_ = PluginHarness::allowedPage();
        // The browser's globals point into these members, so both are set before the plug-in is
        // loaded and can ask for them.
        browser::pageUrl = page_.c_str();
        // The page's host: between "://" and the port or path.
        domain_ = page_.substr(page_.find("://") + 3);
        // An IPv6 host keeps its brackets and is cut after "]", because its own colons are not
        // port separators: "[::1]:80/x" gives "[::1]", and "host:80/x" gives "host".
        domain_ = domain_.substr(
            0, domain_.front() == '[' ? domain_.find(']') + 1 : domain_.find_first_of(":/"));
        browser::pageDomain = domain_.c_str();
        library_ = dlopen(ORV_PLUGIN_FILE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << dlerror();
        funcs_ = browser::table();
        // The plug-in checks this size before it fills the table, so it must be set before
        // NP_Initialize is called.
        plugin_.size = sizeof plugin_;
        const auto initialize =
            function<NPError (*)(NPNetscapeFuncs*, NPPluginFuncs*)>("NP_Initialize");
        ASSERT_EQ(initialize(&funcs_, &plugin_), NPERR_NO_ERROR);
        ASSERT_EQ(plugin_.newp(nullptr, &instance_, 1, 0, nullptr, nullptr, nullptr),
                  NPERR_NO_ERROR);
        ASSERT_TRUE(simulator_.ready()) << simulator_.output();
    }
    void TearDown() override {
        // SetUp may have stopped early through a skip or a failed assertion. Private data is
        // present only after NPP_New succeeded, and the instance must be destroyed while the
        // library is still loaded.
        if (plugin_.destroy != nullptr && instance_.pdata != nullptr) {
            plugin_.destroy(&instance_, nullptr);
        }
        if (library_ != nullptr) {
            dlclose(library_);
        }
    }

    template <typename F>
    F function(const char* name) {
        return reinterpret_cast<F>(dlsym(library_, name));
    }

    // Runs call with its first allocation failing, then its second, and so on, and finally with
    // none failing. Every run must return; expect(answer, failed) judges its answer.
    template <typename Call, typename Expect>
    void failEachAllocation(const char* what, Call call, Expect expect) {
        // The upper bound only keeps a call that fails every time from looping forever.
        for (long k = 0; k < 100000; ++k) {
            failureInjected = false;
            failAtAllocation = k;
            // The exception is held until the countdown is off, so that reporting it does not meet
            // an injected failure itself.
            std::exception_ptr escaped;
            Answer answer;
            try {
                answer = call();
            } catch (...) {
                escaped = std::current_exception();
            }
            // A call with fewer than k allocations leaves the countdown running, and the test's
            // own allocations would then hit it.
            failAtAllocation = -1;
            ASSERT_FALSE(escaped) << what << ": an exception reached the browser when allocation "
                                  << k << " failed";
            expect(answer, failureInjected);
            EXPECT_EQ(browser::liveBuffers, 0) << what << ": browser memory kept, allocation " << k;
            EXPECT_EQ(browser::window.referenceCount, 1u) << what << ", allocation " << k;
            EXPECT_EQ(browser::location.referenceCount, 1u) << what << ", allocation " << k;
            // No injected failure means that k has passed the call's last allocation. A call that
            // makes 7 allocations runs for k from 0 to 7, and the run with 7 is the undisturbed
            // one.
            if (!failureInjected) {
                return;
            }
        }
        FAIL() << what << " never finished without a failure";
    }

    // The answer of a scriptable-object call: the normal one, or one of the empty ones on failure.
    void expectOneOf(const char* what, const Answer& normal, std::vector<std::string> empty,
                     const Answer& answer, bool failed) {
        if (!failed) {
            EXPECT_EQ(answer.value, normal.value) << what;
            return;
        }
        // The normal answer remains acceptable after a failure, since the plug-in may have
        // recovered from it.
        empty.push_back(normal.value);
        EXPECT_NE(std::find(empty.begin(), empty.end(), answer.value), empty.end())
            << what << " answered " << answer.value;
    }

    // The caller owns one reference to the returned object; null means that the plug-in refused.
    NPObject* scriptable() {
        NPObject* object = nullptr;
        if (plugin_.getvalue(&instance_, NPPVpluginScriptableNPObject, &object) != NPERR_NO_ERROR) {
            return nullptr;
        }
        return object;
    }

    // Declared before the simulator, so it is set up first and removed last.
    TemporaryRuntimeDir dir_;
    // These values are the source of the 5 and the 123456789 that the tests expect.
    SimulatorProcess simulator_{{"--value", "102=5", "--value", "103=123456789"}};
    std::string page_;
    std::string domain_;
    void* library_ = nullptr;
    NPNetscapeFuncs funcs_{};
    NPPluginFuncs plugin_{};
    NPP_t instance_{};
};

TEST_F(AllocationFailureTest, ScriptableCallsAnswerOrGiveTheEmptyResult) {
    // Created once with no failure due, so the runs below exercise calls on an existing object.
    NPObject* object = scriptable();
    ASSERT_NE(object, nullptr);
    NPClass* aClass = object->_class;
    const NPIdentifier getUin = browser::getStringIdentifier("GetUin");
    const NPIdentifier getPvaCount = browser::getStringIdentifier("GetPVACount");
    const NPIdentifier tagName = browser::getStringIdentifier("tagName");
    NPVariant result{};

    const auto invoke = [&](NPIdentifier name) {
        // name is captured by value because the returned lambda outlives this call's parameter;
        // the other captures refer to the test's locals.
        return [&, name] {
            result.type = NPVariantType_Void;
            const bool returned = aClass->invoke(object, name, nullptr, 0, &result);
            Answer answer;
            // From here on allocations belong to the test, not to the plug-in.
            failAtAllocation = -1;
            // No accepted answer has the "false:" prefix, so invoke must return true even when an
            // allocation failed.
            answer.value = (returned ? "" : "false:") + describe(result);
            // Frees a string result, without which the buffer count would not return to 0.
            browser::releaseVariantValue(&result);
            return answer;
        };
    };
    failEachAllocation(
        "HasMethod(GetUin)",
        [&] { return Answer{aClass->hasMethod(object, getUin) ? "true" : "false"}; },
        [&](const Answer& answer, bool failed) {
            expectOneOf("HasMethod", {"true"}, {"false"}, answer, failed);
        });
    failEachAllocation("GetUin()", invoke(getUin), [&](const Answer& answer, bool failed) {
        expectOneOf("GetUin", {"\"123456789\""}, {"void", "null"}, answer, failed);
    });
    failEachAllocation("GetPVACount()", invoke(getPvaCount),
                       [&](const Answer& answer, bool failed) {
                           expectOneOf("GetPVACount", {"5"}, {"void", "0"}, answer, failed);
                       });
    failEachAllocation(
        "tagName",
        [&] {
            result.type = NPVariantType_Void;
            // Unlike invoke, a failed property read may return false, provided that it leaves the
            // result void.
            const bool found = aClass->getProperty(object, tagName, &result);
            failAtAllocation = -1;
            Answer answer{(found ? "" : "absent:") + describe(result)};
            browser::releaseVariantValue(&result);
            return answer;
        },
        [&](const Answer& answer, bool failed) {
            expectOneOf("tagName", {"\"embed\""}, {"absent:void"}, answer, failed);
        });
    // Must come before TearDown, since the object's deallocate function lies in the library that
    // is closed there.
    browser::releaseObject(object);
}

TEST_F(AllocationFailureTest, RequestFunctionsGiveTheEmptyResult) {
    // These exported functions are called directly, without an instance or a scriptable object.
    const auto getOrvNumber = function<char* (*)()>("GetOrvNumber");
    const auto getPvaCount = function<int32_t (*)()>("GetPVACount");
    failEachAllocation(
        "GetOrvNumber",
        [&] {
            char* text = getOrvNumber();
            failAtAllocation = -1;
            Answer answer{text == nullptr ? "none" : text};
            // The text comes from the C allocator and belongs to the caller; free accepts the null
            // of a failed call.
            std::free(text);
            return answer;
        },
        [&](const Answer& answer, bool failed) {
            expectOneOf("GetOrvNumber", {"123456789"}, {"none"}, answer, failed);
        });
    failEachAllocation(
        "GetPVACount", [&] { return Answer{std::to_string(getPvaCount())}; },
        [&](const Answer& answer, bool failed) {
            expectOneOf("GetPVACount", {"5"}, {"0"}, answer, failed);
        });
}

// Each run asks for a new object, so both the choice of its class and its allocation meet the
// failures. A failed choice can still answer "object", because NPP_GetValue then falls back to the
// refusing class.
TEST_F(AllocationFailureTest, NoScriptableObjectWhenItCannotBeAllocated) {
    failEachAllocation(
        "NPP_GetValue",
        [&] {
            NPObject* object = scriptable();
            failAtAllocation = -1;
            if (object != nullptr) {
                // Released with the countdown off, so the failure cannot fall in the clean-up.
                browser::releaseObject(object);
            }
            return Answer{object != nullptr ? "object" : "refused"};
        },
        [&](const Answer& answer, bool failed) {
            expectOneOf("NPP_GetValue", {"object"}, {"refused"}, answer, failed);
        });
}

}  // namespace
}  // namespace orv
