/*
 * Drives the plug-in's scriptable object through a test NPAPI host and checks which script calls
 * are answered for which page. Tests that involve client data start a simulator with known replies
 * and wait until it is ready, then load the plug-in for a chosen page address and call its methods
 * by name. Stopping the simulator yields the request numbers it received, which shows whether a
 * refusal happened before or after the client was asked. A shared method table tells answers that
 * need the client from fixed ones, and so gives the expected result for allowed pages, refused
 * pages and objects whose instance is gone.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "plugin/AllowedOrigins.h"
#include "tests/plugin/DiagnosticLogCapture.h"
#include "tests/plugin/PluginHarness.h"
#include "tests/plugin/SimulatorProcess.h"
#include "tests/plugin/TemporaryRuntimeDir.h"

namespace orv {
namespace {

using Value = NpapiTestHost::Value;

// In this helper and the next ones, members that the type does not use get fixed defaults, so two
// values built for the same answer are identical.
Value boolean(bool b) {
    return {NPVariantType_Bool, b, 0, ""};
}
Value integer(int32_t i) {
    return {NPVariantType_Int32, false, i, ""};
}
Value text(std::string s) {
    return {NPVariantType_String, false, 0, std::move(s)};
}
// Void is what a refused or unknown method answers. It differs from null, the answer of a
// permitted string method that has no client to ask, and the tests rely on that difference.
Value voidValue() {
    return {};
}
Value nullValue() {
    return {NPVariantType_Null, false, 0, ""};
}

// Command-line pairs of a flag and "number=value". The number is the one simulator.stop() reports
// when that value is requested: "105=12" makes GetFaceIndex answer 12 and adds 105 to the list.
// GetUin and GetAccountName both request 103.
const std::vector<std::string> kSimulatorValues = {
    "--value",       "102=5",   "--value", "103=123456789", "--value",    "105=12",  "--value",
    "106=Nick Name", "--value", "107=2",   "--value",       "108=gt-key", "--value", "109=web-st"};

// One scriptable method with its expected behaviour. On a refused page the expectation follows
// from clientData: void if it is set, the same answer as in allowed if not.
struct MethodCase {
    const char* name;
    // True if the answer comes from the messaging client. Such methods disappear for refused pages
    // and gone instances; the others keep their fixed answer there.
    bool clientData;
    Value allowed;  // the answer on an allowed page with the simulator above
};

// The order of the rows matters. EveryMethodAnswersAnAllowedPage expects the requests in this
// order, and TheClassOfAnObjectKeepsRefusedPagesApart expects the first logged refusal to name
// GetPVACount, the first row with clientData set. A new client-data row also needs a simulator
// value and its number in the expected request list.
const std::vector<MethodCase> kMethods = {
    {"InitPVANoST", false, boolean(true)},
    {"InitPVA", false, boolean(true)},
    {"GetPVACount", true, integer(5)},
    {"GetUin", true, text("123456789")},
    {"GetAccountName", true, text("123456789")},
    {"GetFaceIndex", true, integer(12)},
    {"GetNickname", true, text("Nick Name")},
    {"GetGender", true, integer(2)},
    {"GetUinFlag", false, integer(0)},
    {"GetGTKey", true, text("gt-key")},
    {"GetST", true, text("web-st")},
    {"GetKeyIndex", false, integer(19)},
};

// Every test checks that the plug-in freed what the host gave it with the host's allocator, handed
// over only host-allocated buffers, and left the page's window with its own reference only.
class ScriptableObjectTest : public ::testing::Test {
  protected:
    // Called at the end of a test while the harness still exists, so it shows that the calls
    // themselves left nothing behind, not that shutdown tidied up. The checks are EXPECTs, so one
    // failure does not hide the other two.
    void expectCleanHost(NpapiTestHost& host) {
        EXPECT_EQ(host.foreignFrees(), 0u) << "a buffer not from memalloc was given to memfree";
        EXPECT_EQ(host.liveAllocations(), 0u) << "host memory was not given back";
        EXPECT_EQ(host.windowReferences(), 1u) << "window references are unbalanced";
    }
    // Changes the address only; window, location, document and top page keep the host's defaults.
    NpapiTestHost::Options page(const std::string& url) {
        NpapiTestHost::Options options;
        options.pageUrl = url;
        return options;
    }
    // As a fixture member it is created before the test body and outlives the simulator and the
    // harness, which are locals of that body.
    TemporaryRuntimeDir dir_;
};

TEST_F(ScriptableObjectTest, EveryMethodAnswersAnAllowedPage) {
    if (PluginHarness::allowedPage().empty()) {
        GTEST_SKIP() << "no allowed origin configured";
    }
    SimulatorProcess simulator(kSimulatorValues);
    // Must hold before the answers mean anything: without a client the methods do not fail, they
    // answer null or 0, as AStringMethodWithoutAClientAnswersNull shows.
    ASSERT_TRUE(simulator.ready()) << simulator.output();
    PluginHarness plugin(page(PluginHarness::allowedPage()));
    ASSERT_EQ(plugin.error(), "");
    for (const MethodCase& method : kMethods) {
        EXPECT_TRUE(plugin.host().hasMethod(plugin.object(), method.name)) << method.name;
        EXPECT_EQ(plugin.host().invoke(plugin.object(), method.name), method.allowed)
            << method.name;
    }
    // One request per client-data call, none for the fixed answers or for HasMethod.
    EXPECT_EQ(simulator.stop(), (std::vector<int>{102, 103, 103, 105, 106, 107, 108, 109}));
    expectCleanHost(plugin.host());
}

TEST_F(ScriptableObjectTest, ARefusedPageSeesClientDataMethodsAsAbsent) {
    // The simulator runs although nothing should reach it. Void answers are then due to the
    // refusal and not to a missing client, and the empty request list at the end has a meaning.
    SimulatorProcess simulator(kSimulatorValues);
    ASSERT_TRUE(simulator.ready()) << simulator.output();
    PluginHarness plugin(page(PluginHarness::refusedPage()));
    ASSERT_EQ(plugin.error(), "");
    for (const MethodCase& method : kMethods) {
        // Absence has two sides: the lookup denies the method, and a call made regardless answers
        // void. GetUin gives false and void here, GetKeyIndex gives true and 19.
        EXPECT_EQ(plugin.host().hasMethod(plugin.object(), method.name), !method.clientData)
            << method.name;
        EXPECT_EQ(plugin.host().invoke(plugin.object(), method.name),
                  method.clientData ? voidValue() : method.allowed)
            << method.name;
    }
    EXPECT_EQ(plugin.host().getProperty(plugin.object(), "tagName"), text("embed"));
    EXPECT_EQ(simulator.stop(), std::vector<int>{}) << "the messaging client was asked";
    expectCleanHost(plugin.host());
}

// One way in which a page fails the check, with the reason that the plug-in is expected to log for
// it.
struct UnreadablePageCase {
    const char* what;
    NpapiTestHost::Options options;
    // Only the part after "refused: "; the test puts the plug-in and method names in front.
    std::string refusal;  // what the diagnostics say
};

// Names the case in test lists by what it is, not by its bytes.
void PrintTo(const UnreadablePageCase& c, std::ostream* out) {
    *out << c.what;
}

// Does not derive from ScriptableObjectTest, so the test below makes its own runtime directory and
// repeats the three host checks.
class UnreadablePageTest : public ::testing::TestWithParam<UnreadablePageCase> {};

// The first allowed origin ("https://host", as the build configured it) and its host.
std::string allowedOrigin() {
    return AllowedOrigins::configured().entries().front();
}
std::string allowedHost() {
    const std::string origin = allowedOrigin();
    return origin.substr(origin.find("://") + 3);
}

// Starts from a page that would be allowed, so the single change is what causes the refusal. The
// parameter is a plain function pointer, so the lambdas passed in cannot capture anything.
NpapiTestHost::Options allowedPageWith(void (*change)(NpapiTestHost::Options&)) {
    NpapiTestHost::Options options;
    options.pageUrl = PluginHarness::allowedPage();
    change(options);
    return options;
}

// With diagnostics on, each refused call says why; with them off, nothing is written.
TEST_P(UnreadablePageTest, ClientDataIsAbsentAndTheRestAnswers) {
    TemporaryRuntimeDir dir;
    PluginHarness plugin(GetParam().options);
    ASSERT_EQ(plugin.error(), "");
    NpapiTestHost& host = plugin.host();
    // Both passes use the same plug-in instance, so switching diagnostics off must silence the log
    // without changing an answer.
    for (const bool on : {true, false}) {
        DiagnosticLogCapture log(on);
        EXPECT_FALSE(host.hasMethod(plugin.object(), "GetUin")) << GetParam().what;
        // No simulator runs in this test. On an allowed page GetUin would then answer null and
        // GetGender 0, so void proves that the page was refused and not merely that the client was
        // missing.
        EXPECT_EQ(host.invoke(plugin.object(), "GetUin"), voidValue()) << GetParam().what;
        EXPECT_EQ(host.invoke(plugin.object(), "GetGender"), voidValue()) << GetParam().what;
        EXPECT_EQ(host.invoke(plugin.object(), "GetKeyIndex"), integer(19)) << GetParam().what;
        std::vector<std::string> expected;
        if (on) {
            // GetUin is listed twice because the lookup and the call each log a refusal.
            // GetKeyIndex adds no line, as its fixed answer is not refused. With no location the
            // first line is "OrvLoginCheckPlugin: GetUin refused: no page location".
            for (const char* method : {"GetUin", "GetUin", "GetGender"}) {
                expected.push_back(std::string("OrvLoginCheckPlugin: ") + method +
                                   " refused: " + GetParam().refusal);
            }
        }
        EXPECT_EQ(log.take(), expected) << GetParam().what;
    }
    EXPECT_EQ(host.foreignFrees(), 0u);
    EXPECT_EQ(host.liveAllocations(), 0u);
    EXPECT_EQ(host.windowReferences(), 1u) << GetParam().what;
}

using Location = NpapiTestHost::Options::Location;
using Href = NpapiTestHost::Options::Href;

// The cases run from the window object through location, address and origin to the document domain
// and the top page. Several share a reason text, so the first member is what tells them apart in a
// failure message.
INSTANTIATE_TEST_SUITE_P(
    Pages, UnreadablePageTest,
    ::testing::Values(
        UnreadablePageCase{"no window object",
                           allowedPageWith([](auto& o) { o.windowAvailable = false; }),
                           "no window object"},
        UnreadablePageCase{"no location",
                           allowedPageWith([](auto& o) { o.location = Location::Missing; }),
                           "no page location"},
        UnreadablePageCase{"location is a string",
                           allowedPageWith([](auto& o) { o.location = Location::Text; }),
                           "no page location"},
        UnreadablePageCase{"no href", allowedPageWith([](auto& o) { o.href = Href::Missing; }),
                           "no page address"},
        UnreadablePageCase{"href is a number",
                           allowedPageWith([](auto& o) { o.href = Href::Number; }),
                           "no page address"},
        UnreadablePageCase{"address without scheme", allowedPageWith([](auto& o) {
                               o.pageUrl = "orvbrowser.example/login.html";
                           }),
                           "a page address without an origin"},
        UnreadablePageCase{"look-alike host", allowedPageWith([](auto& o) {
                               // The refused host begins with "orvbrowser.example" and goes on
                               // with ".evil.test", so comparing by prefix would not be enough to
                               // refuse it.
                               o.pageUrl = PluginHarness::refusedPage();
                           }),
                           "origin https://orvbrowser.example.evil.test is not allowed"},
        UnreadablePageCase{"no document",
                           allowedPageWith([](auto& o) { o.documentAvailable = false; }),
                           "no document domain"},
        // The page set document.domain to a parent: pages of its siblings may script it.
        UnreadablePageCase{"document.domain widened", allowedPageWith([](auto& o) {
                               // Drops the first label: "a.b.example" becomes "b.example". This
                               // needs a host with a dot in it.
                               const std::string host = allowedHost();
                               o.documentDomain = host.substr(host.find('.') + 1);
                           }),
                           "document.domain differs from the host of " + allowedOrigin()},
        UnreadablePageCase{"document.domain of a unique origin",
                           allowedPageWith([](auto& o) { o.documentDomain = ""; }),
                           "document.domain differs from the host of " + allowedOrigin()},
        // Its own host as document.domain, framed by a sibling page that set the same.
        UnreadablePageCase{"a sibling top page reads it", allowedPageWith([](auto& o) {
                               // The message expected below has no trailing slash, because it
                               // names the top page's origin and not its full address.
                               o.topUrl = "https://user." + allowedHost() + "/";
                           }),
                           "the top page https://user." + allowedHost() + " can script it"},
        UnreadablePageCase{"an about:blank top page reads it",
                           allowedPageWith([](auto& o) { o.topUrl = "about:blank"; }),
                           "the top page without an origin can script it"}));

// A top page of another origin that cannot read the framed page's location, or one of its own
// origin, leaves it its values.
TEST_F(ScriptableObjectTest, AFramedPageKeepsItsValuesUnlessItsTopCanReadIt) {
    for (const std::string& top : {std::string(), PluginHarness::allowedPage()}) {
        SCOPED_TRACE("top page: " + top);
        // A new simulator for each pass keeps the request lists apart, so each must hold exactly
        // one 103. That one comes from the call; the lookup before it sends no request.
        SimulatorProcess simulator(kSimulatorValues);
        ASSERT_TRUE(simulator.ready()) << simulator.output();
        NpapiTestHost::Options options = page(PluginHarness::allowedPage());
        options.topUrl = top;
        PluginHarness plugin(options);
        ASSERT_EQ(plugin.error(), "");
        EXPECT_TRUE(plugin.host().hasMethod(plugin.object(), "GetUin"));
        EXPECT_EQ(plugin.host().invoke(plugin.object(), "GetUin"), text("123456789"));
        EXPECT_EQ(simulator.stop(), std::vector<int>{103});
        expectCleanHost(plugin.host());
    }
}

// The page is allowed and the client is running, so only the name can be the reason for a void
// answer. The list varies case, adds spaces, and cuts or extends a real name by one letter.
// "tagName" is there because it can be read as a property but is not a method.
TEST_F(ScriptableObjectTest, MethodNamesAreCaseSensitiveWholeNames) {
    SimulatorProcess simulator(kSimulatorValues);
    ASSERT_TRUE(simulator.ready()) << simulator.output();
    PluginHarness plugin(page(PluginHarness::allowedPage()));
    ASSERT_EQ(plugin.error(), "");
    for (const char* name :
         {"getuin", "GETUIN", "GetUIN", "GetNickName", "GetOrvNumber", "GetUin ", " GetUin",
          "GetUi", "GetUinX", "getkeyindex", "initpva", "GetGtKey", "tagName", ""}) {
        EXPECT_FALSE(plugin.host().hasMethod(plugin.object(), name)) << name;
        EXPECT_EQ(plugin.host().invoke(plugin.object(), name), voidValue()) << name;
    }
    EXPECT_EQ(simulator.stop(), std::vector<int>{});
    expectCleanHost(plugin.host());
}

TEST_F(ScriptableObjectTest, ArgumentsChangeNothing) {
    SimulatorProcess simulator(kSimulatorValues);
    ASSERT_TRUE(simulator.ready()) << simulator.output();
    PluginHarness plugin(page(PluginHarness::allowedPage()));
    ASSERT_EQ(plugin.error(), "");
    NPVariant number{};
    number.type = NPVariantType_Int32;
    number.value.intValue = 104;
    NPVariant words{};
    words.type = NPVariantType_String;
    // An NPString carries its length separately; 11 is the length of "GetKeyIndex". The text is a
    // real method name, to show that an argument is not taken for the method to call.
    words.value.stringValue = {"GetKeyIndex", 11};
    NPVariant object{};
    object.type = NPVariantType_Object;
    // The object is passed to its own methods as a borrowed pointer, without an extra reference.
    object.value.objectValue = plugin.object();
    // Lists of one, two and five arguments, so neither their number nor their types may affect the
    // answer.
    const std::vector<std::vector<NPVariant>> argumentLists = {
        {number}, {words, number}, {object, words, number, words, number}};
    for (const auto& args : argumentLists) {
        EXPECT_EQ(plugin.host().invoke(plugin.object(), "GetUin", args), text("123456789"));
        EXPECT_EQ(plugin.host().invoke(plugin.object(), "GetGender", args), integer(2));
        EXPECT_EQ(plugin.host().invoke(plugin.object(), "GetKeyIndex", args), integer(19));
        EXPECT_EQ(plugin.host().invoke(plugin.object(), "InitPVA", args), boolean(true));
    }
    expectCleanHost(plugin.host());
}

// Unlike method names, this property is matched by its beginning: "tagNameX" reads as "embed",
// while "tagNam" is too short and "xtagName" starts differently. Case still counts. The page is a
// refused one, so reading the property does not depend on the page check.
TEST_F(ScriptableObjectTest, TagNameAndLongerNamesReadAsEmbed) {
    PluginHarness plugin(page(PluginHarness::refusedPage()));
    ASSERT_EQ(plugin.error(), "");
    const std::vector<std::pair<const char*, bool>> names = {
        {"tagName", true},   {"tagNameX", true}, {"tagName.length", true},
        {"tagname", false},  {"TagName", false}, {"tagNam", false},
        {"xtagName", false}, {"", false},        {"location", false}};
    for (const auto& [name, readable] : names) {
        const auto value = plugin.host().getProperty(plugin.object(), name);
        if (readable) {
            EXPECT_EQ(value, text("embed")) << name;
        } else {
            // No value at all, which is not the same as the void that an unknown method answers.
            EXPECT_EQ(value, std::nullopt) << name;
        }
        // Holds for the readable names too: getProperty answers "tagName" although hasProperty
        // denies it.
        EXPECT_FALSE(plugin.host().hasProperty(plugin.object(), name)) << name;
    }
    expectCleanHost(plugin.host());
}

TEST_F(ScriptableObjectTest, IdentifiersWithoutTextAreAbsent) {
    PluginHarness plugin(page(PluginHarness::allowedPage()));
    ASSERT_EQ(plugin.error(), "");
    NPObject* object = plugin.object();
    // An integer identifier has a number but no name, and the second one is null. The functions
    // are called through the class record because the host's helpers take names and could not pass
    // these.
    for (const NPIdentifier identifier : {plugin.host().intIdentifier(7), NPIdentifier{}}) {
        EXPECT_FALSE(object->_class->hasMethod(object, identifier));
        NPVariant result{};
        result.type = NPVariantType_Void;
        // The two functions report an unknown identifier differently: invoke returns true with a
        // void result, getProperty returns false.
        EXPECT_TRUE(object->_class->invoke(object, identifier, nullptr, 0, &result));
        EXPECT_EQ(result.type, NPVariantType_Void);
        EXPECT_FALSE(object->_class->getProperty(object, identifier, &result));
        EXPECT_EQ(result.type, NPVariantType_Void);
        EXPECT_FALSE(object->_class->hasProperty(object, identifier));
    }
    expectCleanHost(plugin.host());
}

// No simulator is started, so the page passes the check but nobody replies. Text methods such as
// GetUin then answer null and number methods such as GetGender answer 0, so a script can tell this
// from a refusal, which answers void.
TEST_F(ScriptableObjectTest, AStringMethodWithoutAClientAnswersNull) {
    PluginHarness plugin(page(PluginHarness::allowedPage()));
    ASSERT_EQ(plugin.error(), "");
    for (const MethodCase& method : kMethods) {
        if (!method.clientData) {
            continue;
        }
        const Value expected =
            method.allowed.type == NPVariantType_String ? nullValue() : integer(0);
        EXPECT_EQ(plugin.host().invoke(plugin.object(), method.name), expected) << method.name;
    }
    expectCleanHost(plugin.host());
}

TEST_F(ScriptableObjectTest, TextEndsAtTheFirstNulOfTheReply) {
    // The reply is nine bytes long: 4e 69 63 6b, then 00, then four more. Hex is used because a
    // command-line argument cannot contain a NUL. The answer must be the first four bytes.
    SimulatorProcess simulator({"--value-hex", "106=4e69636b007461696c"});  // "Nick\0tail"
    ASSERT_TRUE(simulator.ready()) << simulator.output();
    PluginHarness plugin(page(PluginHarness::allowedPage()));
    ASSERT_EQ(plugin.error(), "");
    EXPECT_EQ(plugin.host().invoke(plugin.object(), "GetNickname"), text("Nick"));
    expectCleanHost(plugin.host());
}

TEST_F(ScriptableObjectTest, TwoObjectsOfOneInstanceLiveApart) {
    SimulatorProcess simulator(kSimulatorValues);
    ASSERT_TRUE(simulator.ready()) << simulator.output();
    PluginHarness plugin(page(PluginHarness::allowedPage()));
    ASSERT_EQ(plugin.error(), "");
    NpapiTestHost& host = plugin.host();
    // Both objects come straight from the host, so this test owns the references and has to
    // release them itself.
    NPObject* first = host.scriptableObject();
    NPObject* second = host.scriptableObject();
    ASSERT_NE(first, second);
    EXPECT_EQ(host.invoke(first, "GetUin"), text("123456789"));
    // Releasing the first object must not take away anything the second still uses, so the second
    // is called twice afterwards.
    host.releaseObject(first);
    EXPECT_EQ(host.invoke(second, "GetUin"), text("123456789"));
    EXPECT_EQ(host.invoke(second, "GetFaceIndex"), integer(12));
    host.releaseObject(second);
    EXPECT_EQ(host.liveObjects(), 3u);  // the host's window, location and document
    expectCleanHost(host);
}

// A browser may remember per class record which methods it found (QtWebKit does): objects made
// for refused pages have a record of their own, and never give client data, even should their
// page read as allowed later. An allowed page's object stops giving it once the page widens its
// document.domain.
TEST_F(ScriptableObjectTest, TheClassOfAnObjectKeepsRefusedPagesApart) {
    if (PluginHarness::allowedPage().empty()) {
        GTEST_SKIP() << "no allowed origin configured";
    }
    SimulatorProcess simulator(kSimulatorValues);
    ASSERT_TRUE(simulator.ready()) << simulator.output();
    {
        // The inner scope destroys the allowed page's harness before the refused page's is
        // created. The simulator is outside it and serves both.
        PluginHarness allowed(page(PluginHarness::allowedPage()));
        ASSERT_EQ(allowed.error(), "");
        NPObject* object = allowed.object();
        EXPECT_EQ(object->_class, allowed.host().symbol("scriptingClass"));
        EXPECT_EQ(allowed.host().invoke(object, "GetUin"), text("123456789"));
        // Changes the options of a running host. The object was allowed a moment ago, so the
        // refusals below show that the page is checked again on later calls and not just when the
        // object is made.
        allowed.host().options().documentDomain = "example";
        EXPECT_FALSE(allowed.host().hasMethod(object, "GetUin"));
        EXPECT_EQ(allowed.host().invoke(object, "GetUin"), voidValue());
    }
    PluginHarness refused(page(PluginHarness::refusedPage()));
    ASSERT_EQ(refused.error(), "");
    NpapiTestHost& host = refused.host();
    NPObject* object = refused.object();
    EXPECT_NE(object->_class, host.symbol("scriptingClass"));
    // The records differ but share the same hasMethod function, so the separation does not come
    // from a second implementation. The cast is needed because symbol() is compared as a plain
    // pointer.
    EXPECT_EQ(reinterpret_cast<void*>(object->_class->hasMethod), host.symbol("NPP_HasMethod"));
    // From here on the page itself would pass, so what still refuses is the object, made while the
    // page was refused.
    host.options().pageUrl = PluginHarness::allowedPage();
    DiagnosticLogCapture log(true);
    for (const MethodCase& method : kMethods) {
        EXPECT_EQ(host.hasMethod(object, method.name), !method.clientData) << method.name;
        EXPECT_EQ(host.invoke(object, method.name),
                  method.clientData ? voidValue() : method.allowed)
            << method.name;
    }
    const std::vector<std::string> lines = log.take();
    ASSERT_FALSE(lines.empty());
    // The two rows before GetPVACount have fixed answers and log nothing, which makes it the first
    // line. The reason names the object's origin and not the page, which now reads as allowed.
    EXPECT_EQ(lines.front(),
              "OrvLoginCheckPlugin: GetPVACount refused: the object was made for a refused page");
    // The single request is the first GetUin on the allowed page. Neither the calls after
    // document.domain was widened nor those on the refused object reached the client.
    EXPECT_EQ(simulator.stop(), std::vector<int>{103});
    expectCleanHost(host);
}

// An object the page still holds once its instance is gone, whether or not the browser
// invalidates it (QtWebKit does not): only the fixed answers, and the gone instance is never
// named to the browser again.
TEST_F(ScriptableObjectTest, AnObjectOutlivingItsInstanceKeepsOnlyTheFixedAnswers) {
    for (const bool invalidated : {true, false}) {
        SCOPED_TRACE(invalidated ? "invalidated" : "not invalidated");
        // With a client running and an allowed page, the void answers below can only come from the
        // missing instance.
        SimulatorProcess simulator(kSimulatorValues);
        ASSERT_TRUE(simulator.ready()) << simulator.output();
        NpapiTestHost::Options options = page(PluginHarness::allowedPage());
        options.invalidateOnDestroy = invalidated;
        PluginHarness plugin(options);
        ASSERT_EQ(plugin.error(), "");
        NpapiTestHost& host = plugin.host();
        // This reference is the test's own and stays valid across destroyInstance(). It stands for
        // the one a page script would still hold, and is released further down.
        NPObject* object = host.scriptableObject();
        ASSERT_NE(object, nullptr);
        plugin.destroyInstance();

        for (const MethodCase& method : kMethods) {
            EXPECT_EQ(host.hasMethod(object, method.name), !method.clientData) << method.name;
            EXPECT_EQ(host.invoke(object, method.name),
                      method.clientData ? voidValue() : method.allowed)
                << method.name;
        }
        EXPECT_EQ(host.getProperty(object, "tagName"), text("embed"));
        EXPECT_FALSE(host.askedAfterDestroy());
        // Releasing must also work after the instance is gone; the object count and the host
        // checks that follow cover it.
        host.releaseObject(object);
        EXPECT_EQ(host.liveObjects(), 3u);  // the host's window, location and document
        EXPECT_EQ(simulator.stop(), std::vector<int>{});
        expectCleanHost(host);
    }
}

// Page script that the check runs (a document.domain getter) destroys the instance, while its
// scriptable object is made or during a client-data call: nothing is made or answered for the
// gone instance, and it is never named to the browser again.
TEST_F(ScriptableObjectTest, AnInstanceDestroyedDuringTheCheckGetsNothing) {
    for (const bool duringCall : {false, true}) {
        SCOPED_TRACE(duringCall ? "during a call" : "while the object is made");
        SimulatorProcess simulator(kSimulatorValues);
        ASSERT_TRUE(simulator.ready()) << simulator.output();
        PluginHarness plugin(page(PluginHarness::allowedPage()));
        ASSERT_EQ(plugin.error(), "");
        NpapiTestHost& host = plugin.host();
        // For the second pass the object has to exist before destroyOnDomainRead is set, or making
        // it would already destroy the instance.
        NPObject* object = duringCall ? host.scriptableObject() : nullptr;
        host.options().destroyOnDomainRead = true;
        if (duringCall) {
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(host.invoke(object, "GetUin"), voidValue());
            // The object survives its instance during its own call and still gives fixed answers.
            EXPECT_EQ(host.invoke(object, "GetKeyIndex"), integer(19));
        } else {
            object = host.scriptableObject();
            EXPECT_EQ(object, nullptr);
        }
        // Confirms that the getter really ran and destroyed the instance. Without this, a null
        // object or a void answer could have another cause.
        EXPECT_FALSE(host.instanceLive());
        EXPECT_FALSE(host.askedAfterDestroy());
        if (object != nullptr) {
            host.releaseObject(object);
        }
        // Even in the pass that calls GetUin the list is empty: the instance went away during the
        // check, before any request was sent.
        EXPECT_EQ(simulator.stop(), std::vector<int>{});
        expectCleanHost(host);
    }
}

}  // namespace
}  // namespace orv
