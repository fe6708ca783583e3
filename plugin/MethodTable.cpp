/*
 * Maps script method names to a fixed answer or to one of the request functions. Callers look a
 * name up and act on the entry's kind, which says which of the remaining fields holds the answer.
 * The entries are constant and live as long as the plug-in is loaded, so returned pointers need no
 * release.
 */
#include "plugin/MethodTable.h"

#include <array>

#include "plugin/LoginDataRequests.h"

namespace orv {

namespace {

using Kind = MethodTable::Kind;

// Each request entry sets clientData and just the pointer that fits its kind; fixed entries set
// neither pointer. GetUin and GetAccountName share one request. The array size must match the
// rows: a spare row would have an empty name, which find("") would match.
const std::array<MethodTable::Method, 12> kMethods{{
    {"InitPVANoST", false, Kind::FixedBool, 1, nullptr, nullptr},
    {"InitPVA", false, Kind::FixedBool, 1, nullptr, nullptr},
    {"GetPVACount", true, Kind::IntegerRequest, 0, &GetPVACount, nullptr},
    {"GetUin", true, Kind::TextRequest, 0, nullptr, &GetOrvNumber},
    {"GetAccountName", true, Kind::TextRequest, 0, nullptr, &GetOrvNumber},
    {"GetFaceIndex", true, Kind::IntegerRequest, 0, &GetFaceIndex, nullptr},
    {"GetNickname", true, Kind::TextRequest, 0, nullptr, &GetNickName},
    {"GetGender", true, Kind::IntegerRequest, 0, &GetGender, nullptr},
    {"GetUinFlag", false, Kind::FixedInt, 0, nullptr, nullptr},
    {"GetGTKey", true, Kind::TextRequest, 0, nullptr, &GetGtKey},
    {"GetST", true, Kind::TextRequest, 0, nullptr, &GetWebSt},
    {"GetKeyIndex", false, Kind::FixedInt, 19, nullptr, nullptr},
}};

}  // namespace

const MethodTable::Method* MethodTable::find(std::string_view name) {
    for (const Method& method : kMethods) {
        if (method.name == name) {
            return &method;
        }
    }
    return nullptr;
}

std::span<const MethodTable::Method> MethodTable::all() {
    return kMethods;
}

}  // namespace orv
