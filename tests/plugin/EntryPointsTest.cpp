/*
 * Loads the built plug-in library into a test host that plays the browser, and checks the C
 * interface it offers: how its function table is filled, which symbols it exports, and how an
 * instance is created, queried and destroyed. The table tests run once for each of the two
 * functions that fill it. The other tests call the plug-in through the filled table or through
 * exported symbols, while the host records questions, set values and live objects. The working
 * order is load, initialize, then new instance; an instance cannot start while the plug-in has no
 * browser table.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <ostream>
#include <vector>

#include "plugin/PluginInstance.h"
#include "tests/plugin/PluginHarness.h"

namespace orv {
namespace {

// The smallest table size the plug-in accepts: everything up to and including setvalue. With
// 8-byte pointers that is 8 bytes for size, version and padding plus 14 pointers, so 120; with
// 4-byte pointers it is 4 + 56 = 60.
constexpr size_t kFilledTableSize =
    offsetof(NPPluginFuncs, setvalue) + sizeof(NPPluginFuncs::setvalue);

// The two ways a browser gets the plug-in's table: NP_Initialize with both tables (Linux hosts)
// and NP_GetEntryPoints. Both follow one size rule and give the same result codes.
struct TableFiller {
    const char* name;
    // tableSize is only what the host announces. The table behind it is a full NPPluginFuncs, so a
    // write past the announced end lands in memory the tests can inspect.
    NPError (*fill)(NpapiTestHost& host, uint16_t tableSize);
};

// GoogleTest picks this overload to print a case by its name in failure messages, instead of
// dumping the struct's bytes.
void PrintTo(const TableFiller& c, std::ostream* out) {
    *out << c.name;
}

const TableFiller kFillers[] = {
    {"NP_Initialize", [](NpapiTestHost& host, uint16_t size) { return host.initialize(size); }},
    {"NP_GetEntryPoints",
     [](NpapiTestHost& host, uint16_t size) {
         host.pluginFuncs().size = size;
         const auto entry =
             reinterpret_cast<NPError (*)(NPPluginFuncs*)>(host.symbol("NP_GetEntryPoints"));
         return entry(&host.pluginFuncs());
     }},
};

// Loads the library but does not initialize it, because filling the table is the step under test.
class PluginTableTest : public ::testing::TestWithParam<TableFiller> {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(host_.load(ORV_PLUGIN_FILE, &error)) << error;
    }
    NpapiTestHost host_{NpapiTestHost::Options{}};
};

TEST_P(PluginTableTest, RefusesATableThatEndsBeforeSetValue) {
    // 60 bytes is enough for a 32-bit table only; on this build the same rule asks for more.
    for (size_t size : {size_t{0}, size_t{59}, size_t{60}, kFilledTableSize - 1}) {
        NPPluginFuncs& funcs = host_.pluginFuncs();
        // With a non-zero pattern even a stray null pointer shows up as a change, which a zeroed
        // table would hide.
        std::memset(&funcs, 0xA5, sizeof funcs);
        std::vector<unsigned char> before(sizeof funcs);
        std::memcpy(before.data(), &funcs, sizeof funcs);
        // The announced size is the one field that may differ from the pattern, so its two bytes
        // are patched into the expected image, low byte first as on a little-endian machine. For
        // 119 they are 0x77 and 0x00.
        before[0] = static_cast<unsigned char>(size);
        before[1] = static_cast<unsigned char>(size >> 8);

        EXPECT_EQ(GetParam().fill(host_, static_cast<uint16_t>(size)),
                  NPERR_INVALID_FUNCTABLE_ERROR)
            << size;
        EXPECT_EQ(std::memcmp(&funcs, before.data(), sizeof funcs), 0)
            << "table of size " << size << " was written";
    }
}

// javaClass lies between urlnotify and getvalue, so of the 14 pointers inside the accepted size
// the plug-in sets 13. version and javaClass must come back exactly as the test set them.
TEST_P(PluginTableTest, FillsTheThirteenEntriesOnly) {
    NPPluginFuncs& funcs = host_.pluginFuncs();
    std::memset(&funcs, 0, sizeof funcs);
    funcs.version = 27;
    funcs.javaClass = &funcs;  // a marker the plug-in must leave alone
    ASSERT_EQ(GetParam().fill(host_, static_cast<uint16_t>(kFilledTableSize)), NPERR_NO_ERROR);

    EXPECT_EQ(funcs.size, kFilledTableSize);
    EXPECT_EQ(funcs.version, 27);
    EXPECT_EQ(funcs.javaClass, &funcs);
    const std::vector<std::pair<const char*, void*>> entries = {
        {"NPP_New", reinterpret_cast<void*>(funcs.newp)},
        {"NPP_Destroy", reinterpret_cast<void*>(funcs.destroy)},
        {"NPP_SetWindow", reinterpret_cast<void*>(funcs.setwindow)},
        {"NPP_NewStream", reinterpret_cast<void*>(funcs.newstream)},
        {"NPP_DestroyStream", reinterpret_cast<void*>(funcs.destroystream)},
        {"NPP_StreamAsFile", reinterpret_cast<void*>(funcs.asfile)},
        {"NPP_WriteReady", reinterpret_cast<void*>(funcs.writeready)},
        {"NPP_Write", reinterpret_cast<void*>(funcs.write)},
        {"NPP_Print", reinterpret_cast<void*>(funcs.print)},
        {"NPP_HandleEvent", reinterpret_cast<void*>(funcs.event)},
        {"NPP_URLNotify", reinterpret_cast<void*>(funcs.urlnotify)},
        {"NPP_GetValue", reinterpret_cast<void*>(funcs.getvalue)},
        {"NPP_SetValue", reinterpret_cast<void*>(funcs.setvalue)},
    };
    // Comparing with the exported symbol catches two entries that were swapped. The null check is
    // needed as well, since an empty entry would equal the null that a failed symbol lookup gives.
    for (const auto& [name, pointer] : entries) {
        EXPECT_NE(pointer, nullptr) << name;
        EXPECT_EQ(pointer, host_.symbol(name)) << name << " is not the exported function";
    }
    // gotfocus directly follows setvalue, so it is the first entry beyond the announced size and
    // reveals an overrun by a single pointer.
    EXPECT_EQ(funcs.gotfocus, nullptr);
    EXPECT_EQ(funcs.didComposite, nullptr);
}

// GoogleTest accepts only letters, digits and underscores in these generated names, so a new
// filler needs a name of that form.
INSTANTIATE_TEST_SUITE_P(EntryPoints, PluginTableTest, ::testing::ValuesIn(kFillers),
                         [](const auto& info) { return std::string(info.param.name); });

// Loads and initializes the library but creates no instance, so a test can look at the plug-in
// before the first one exists.
class LoadedPluginTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(host_.load(ORV_PLUGIN_FILE, &error)) << error;
        ASSERT_EQ(host_.initialize(), NPERR_NO_ERROR);
    }
    NpapiTestHost host_{NpapiTestHost::Options{}};
};

TEST_F(LoadedPluginTest, DescribesItselfBeforeAnyInstance) {
    // The MIME type is what pages write in <embed type=...>; it must not change.
    const auto describe =
        reinterpret_cast<const char* (*)()>(host_.symbol("NP_GetMIMEDescription"));
    EXPECT_STREQ(describe(), "application/x-orv-login-check::Orv login check");
    EXPECT_EQ(host_.mimeType(), "application/x-orv-login-check");
    EXPECT_EQ(host_.pluginName(), "Orv Login Check");
    EXPECT_FALSE(host_.pluginDescription().empty());

    const auto getValue =
        reinterpret_cast<NPError (*)(void*, NPPVariable, void*)>(host_.symbol("NP_GetValue"));
    // The output starts at a known pointer, so the loop can tell that a refused variable not only
    // returns an error but also leaves the caller's value alone.
    const char* marker = "untouched";
    for (int variable : {0, 3, 14, 15}) {
        const char* value = marker;
        EXPECT_EQ(getValue(nullptr, static_cast<NPPVariable>(variable), &value),
                  NPERR_GENERIC_ERROR)
            << variable;
        EXPECT_EQ(value, marker) << variable;
    }
    // A null output pointer has to be refused before the name is stored through it.
    EXPECT_EQ(getValue(nullptr, NPPVpluginNameString, nullptr), NPERR_GENERIC_ERROR);
}

TEST_F(LoadedPluginTest, InitializeWithoutAPluginTableStillTakesTheBrowserTable) {
    const auto initialize = reinterpret_cast<NPError (*)(NPNetscapeFuncs*, NPPluginFuncs*)>(
        host_.symbol("NP_Initialize"));
    // No browser table taken: the windowless question cannot be asked, so instances fail.
    EXPECT_EQ(initialize(nullptr, nullptr), NPERR_NO_ERROR);
    EXPECT_EQ(host_.newInstance(), NPERR_INCOMPATIBLE_VERSION_ERROR);
    EXPECT_EQ(host_.initialize(), NPERR_NO_ERROR);
    EXPECT_EQ(host_.newInstance(), NPERR_NO_ERROR);
}

// Each filled slot must be the very function exported under the matching name. The slots expected
// to be null are operations the class does not offer to scripts.
TEST_F(LoadedPluginTest, ExportsTheClassRecordWithItsSlots) {
    const auto* record = static_cast<const NPClass*>(host_.symbol("scriptingClass"));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->structVersion, 3u);
    EXPECT_EQ(reinterpret_cast<void*>(record->allocate), host_.symbol("NPP_Allocate"));
    EXPECT_EQ(reinterpret_cast<void*>(record->deallocate), host_.symbol("NPP_Deallocate"));
    EXPECT_EQ(reinterpret_cast<void*>(record->invalidate), host_.symbol("NPP_Invalidate"));
    EXPECT_EQ(reinterpret_cast<void*>(record->hasMethod), host_.symbol("NPP_HasMethod"));
    EXPECT_EQ(reinterpret_cast<void*>(record->invoke), host_.symbol("NPP_Invoke"));
    EXPECT_EQ(reinterpret_cast<void*>(record->hasProperty), host_.symbol("NPP_HasProperty"));
    EXPECT_EQ(reinterpret_cast<void*>(record->getProperty), host_.symbol("NPP_GetProperty"));
    EXPECT_EQ(record->invokeDefault, nullptr);
    EXPECT_EQ(record->setProperty, nullptr);
    EXPECT_EQ(record->removeProperty, nullptr);
    EXPECT_EQ(record->enumerate, nullptr);
    EXPECT_EQ(record->construct, nullptr);
    for (const char* name : {"GetPVACount", "GetOrvNumber", "GetFaceIndex", "GetNickName",
                             "GetGender", "GetGtKey", "GetWebSt", "NP_Shutdown"}) {
        EXPECT_NE(host_.symbol(name), nullptr) << name;
    }
    // The counterpart of the loop above: this name must not be reachable by symbol lookup.
    EXPECT_EQ(host_.symbol("originIsAllowed"), nullptr);
}

TEST(PluginInstanceTest, NewAsksForWindowlessAndAttachesARecord) {
    PluginHarness plugin;
    ASSERT_EQ(plugin.error(), "");
    NpapiTestHost& host = plugin.host();
    // Comparing whole vectors makes an extra question or an extra set value fail the test, just as
    // a missing one would.
    EXPECT_EQ(host.questionsAsked(), std::vector<NPNVariable>{NPNVSupportsWindowless});
    // Windowless is selected by setting the window flag to false, passed as the value itself.
    EXPECT_EQ(host.valuesSet(),
              (std::vector<std::pair<NPPVariable, intptr_t>>{{NPPVpluginWindowBool, 0}}));
    // pdata is the slot NPAPI leaves to the plug-in for its own data; here it points to the
    // PluginInstance, which in turn points back to the instance through npp.
    const auto* record = static_cast<const PluginInstance*>(host.instance()->pdata);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->npp, host.instance());
    const NPWindow zero{};
    EXPECT_EQ(std::memcmp(&record->window, &zero, sizeof zero), 0);

    // Destroy is called through the plug-in's own table and must clear pdata, so that the instance
    // keeps no pointer to a record that has ended.
    EXPECT_EQ(host.pluginFuncs().destroy(host.instance(), nullptr), NPERR_NO_ERROR);
    EXPECT_EQ(host.instance()->pdata, nullptr);
}

// How the browser reacts to the windowless question: error is the result code of the call,
// supported the answer it writes.
struct RefusalCase {
    const char* what;
    NPError error;
    bool supported;
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.what;
}

class PluginNewRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

// In the first case the call fails although the answer reads yes, so the plug-in has to look at
// the result code before the answer. Either way it must give up before setting a value or leaving
// a record in pdata.
TEST_P(PluginNewRefusalTest, RefusesABrowserWithoutWindowlessPluginsAndKeepsNoRecord) {
    const RefusalCase& c = GetParam();
    NpapiTestHost::Options options;
    options.windowlessError = c.error;
    options.supportsWindowless = c.supported;
    NpapiTestHost host(options);
    std::string error;
    ASSERT_TRUE(host.load(ORV_PLUGIN_FILE, &error)) << error;
    ASSERT_EQ(host.initialize(), NPERR_NO_ERROR);

    EXPECT_EQ(host.newInstance(), NPERR_INCOMPATIBLE_VERSION_ERROR) << c.what;
    EXPECT_EQ(host.questionsAsked(), std::vector<NPNVariable>{NPNVSupportsWindowless}) << c.what;
    EXPECT_TRUE(host.valuesSet().empty()) << c.what;
    EXPECT_EQ(host.instance()->pdata, nullptr) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Browsers, PluginNewRefusalTest,
                         ::testing::Values(RefusalCase{"the question fails, the answer reads yes",
                                                       NPERR_GENERIC_ERROR, true},
                                           RefusalCase{"no windowless plug-ins", NPERR_NO_ERROR,
                                                       false}));

TEST(PluginInstanceTest, SetWindowKeepsACopyOfTheLatestWindow) {
    PluginHarness plugin;
    ASSERT_EQ(plugin.error(), "");
    NpapiTestHost& host = plugin.host();
    int handle = 0;
    NPWindow first{&handle, 1, 2, 300, 200, {0, 0, 200, 300}, nullptr, NPWindowTypeDrawable};
    // This window differs from the first in every field checked below, so a record still holding
    // the first window fails on each of them. The negative x also shows that the sign survives the
    // copy.
    NPWindow second{&handle, -5, 7, 640, 480, {1, 2, 3, 4}, &handle, NPWindowTypeWindow};
    ASSERT_EQ(host.pluginFuncs().setwindow(host.instance(), &first), NPERR_NO_ERROR);
    ASSERT_EQ(host.pluginFuncs().setwindow(host.instance(), &second), NPERR_NO_ERROR);
    second.width = 1;  // the record holds a copy, not the browser's record

    const auto* record = static_cast<const PluginInstance*>(host.instance()->pdata);
    EXPECT_EQ(record->window.x, -5);
    EXPECT_EQ(record->window.y, 7);
    EXPECT_EQ(record->window.width, 640u);
    EXPECT_EQ(record->window.height, 480u);
    EXPECT_EQ(record->window.clipRect.right, 4);
    EXPECT_EQ(record->window.ws_info, &handle);
    EXPECT_EQ(record->window.type, NPWindowTypeWindow);
}

TEST(PluginInstanceTest, StreamsAndEventsAreDeclined) {
    PluginHarness plugin;
    ASSERT_EQ(plugin.error(), "");
    NpapiTestHost& host = plugin.host();
    NPPluginFuncs& funcs = host.pluginFuncs();
    NPP instance = host.instance();
    NPStream stream{};
    char type[] = "text/plain";
    // Preset to a value other than NP_ASFILEONLY, so the check below sees what the plug-in wrote
    // and not what was there before.
    uint16_t streamType = 1;
    EXPECT_EQ(funcs.newstream(instance, type, &stream, false, &streamType), NPERR_NO_ERROR);
    EXPECT_EQ(streamType, NP_ASFILEONLY);
    // The stream is accepted, but with zero bytes ready and zero bytes written the plug-in takes
    // in no data through these calls.
    EXPECT_EQ(funcs.writeready(instance, &stream), 0);
    char data[16] = {};
    EXPECT_EQ(funcs.write(instance, &stream, 0, sizeof data, data), 0);
    EXPECT_EQ(funcs.destroystream(instance, &stream, 0), NPERR_NO_ERROR);
    // These three return nothing, so all the test can establish is that control comes back from
    // them.
    funcs.asfile(instance, &stream, "/tmp/x");
    funcs.print(instance, nullptr);
    funcs.urlnotify(instance, "https://orvbrowser.example/", 0, nullptr);
    // Drawing, mouse, key and focus events alike are not handled.
    int events[4][8] = {{0}, {1, 2}, {5, 'a'}, {10}};
    for (auto& event : events) {
        EXPECT_EQ(funcs.event(instance, event), 0);
    }
    EXPECT_EQ(funcs.event(instance, nullptr), 0);
}

TEST(PluginInstanceTest, GetValueGivesANewScriptableObjectEachTimeAndRefusesTheRest) {
    NpapiTestHost::Options options;
    options.pageUrl = PluginHarness::allowedPage();
    PluginHarness plugin(options);
    ASSERT_EQ(plugin.error(), "");
    NpapiTestHost& host = plugin.host();
    NPObject* first = host.scriptableObject();
    NPObject* second = host.scriptableObject();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    if (!options.pageUrl.empty()) {
        EXPECT_EQ(first->_class, host.symbol("scriptingClass"));
    }
    // The caller gets the object with exactly one reference, which it owns. That is why a single
    // releaseObject for each at the end must be enough to free both.
    EXPECT_EQ(first->referenceCount, 1u);
    EXPECT_EQ(host.invoke(first, "GetKeyIndex").intValue, 19);
    EXPECT_EQ(host.invoke(second, "GetKeyIndex").intValue, 19);

    // Stays null through the loop, so a refused variable that still wrote an answer would be
    // noticed afterwards.
    void* value = nullptr;
    for (int other : {1, 2, 3, 16, 1000, 1001}) {
        EXPECT_EQ(
            host.pluginFuncs().getvalue(host.instance(), static_cast<NPPVariable>(other), &value),
            NPERR_GENERIC_ERROR)
            << other;
    }
    EXPECT_EQ(value, nullptr);
    // Starts as true, so that the false checked below can only come from the plug-in.
    NPBool needsXEmbed = true;
    EXPECT_EQ(host.pluginFuncs().getvalue(host.instance(), NPPVpluginNeedsXEmbed, &needsXEmbed),
              NPERR_NO_ERROR);
    EXPECT_FALSE(needsXEmbed);
    for (NPNVariable variable : {NPNVWindowNPObject, NPNVSupportsWindowless}) {
        EXPECT_EQ(host.pluginFuncs().setvalue(host.instance(), variable, &value),
                  NPERR_GENERIC_ERROR);
    }
    host.releaseObject(first);
    host.releaseObject(second);
    EXPECT_EQ(host.liveObjects(), 3u);  // only the host's window, location and document remain
}

TEST(PluginInstanceTest, InstancesComeAndGoWithoutLeaks) {
    PluginHarness plugin;
    ASSERT_EQ(plugin.error(), "");
    NpapiTestHost& host = plugin.host();
    // The harness has already made an instance, so each round destroys first and creates second.
    // The last round leaves one alive, which means the allocation count must be zero even while an
    // instance exists.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(host.destroyInstance(), NPERR_NO_ERROR);
        EXPECT_EQ(host.instance()->pdata, nullptr);
        EXPECT_EQ(host.newInstance(), NPERR_NO_ERROR);
        EXPECT_NE(host.instance()->pdata, nullptr);
    }
    EXPECT_EQ(host.liveAllocations(), 0u);
}

TEST(PluginInstanceTest, ABrowserTableTooShortForAnEntryMakesThatCallFail) {
    // The table ends before createobject: instances start, but no scriptable object is made
    // and nothing past the announced end is read.
    NpapiTestHost::Options options;
    // The offset of createobject equals the size of everything before it, so createobject is the
    // first entry left out of the announced table.
    options.browserTableSize = offsetof(NPNetscapeFuncs, createobject);
    PluginHarness plugin(options);
    ASSERT_EQ(plugin.error(), "");
    EXPECT_EQ(plugin.object(), nullptr);

    // Without any table the windowless question cannot be asked.
    auto initialize =
        plugin.function<NPError (*)(NPNetscapeFuncs*, NPPluginFuncs*)>("NP_Initialize");
    ASSERT_EQ(initialize(nullptr, nullptr), NPERR_NO_ERROR);
    // A separate instance on the stack, so that the failing call does not disturb the one the
    // harness owns.
    NPP_t instance{};
    EXPECT_EQ(plugin.host().pluginFuncs().newp(nullptr, &instance, 1, 0, nullptr, nullptr, nullptr),
              NPERR_INCOMPATIBLE_VERSION_ERROR);
    EXPECT_EQ(instance.pdata, nullptr);
    // Undoes the null initialization above, so the plug-in has a browser table again for whatever
    // the harness still does with it.
    EXPECT_EQ(plugin.host().initialize(), NPERR_NO_ERROR);
}

TEST(PluginInstanceTest, NullArgumentsGetErrorsNotCrashes) {
    PluginHarness plugin;
    ASSERT_EQ(plugin.error(), "");
    NPPluginFuncs& funcs = plugin.host().pluginFuncs();
    // With no instance any error will do, so these three checks do not pin a code; the two after
    // them do.
    EXPECT_NE(funcs.newp(nullptr, nullptr, 1, 0, nullptr, nullptr, nullptr), NPERR_NO_ERROR);
    EXPECT_NE(funcs.destroy(nullptr, nullptr), NPERR_NO_ERROR);
    EXPECT_NE(funcs.setwindow(nullptr, nullptr), NPERR_NO_ERROR);
    EXPECT_EQ(funcs.getvalue(plugin.host().instance(), NPPVpluginScriptableNPObject, nullptr),
              NPERR_GENERIC_ERROR);
    auto getEntryPoints = plugin.function<NPError (*)(NPPluginFuncs*)>("NP_GetEntryPoints");
    EXPECT_EQ(getEntryPoints(nullptr), NPERR_INVALID_FUNCTABLE_ERROR);
}

}  // namespace
}  // namespace orv
