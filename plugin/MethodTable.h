#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace orv {

// The scriptable object's methods. Names are compared whole and case-sensitively. Client-data
// methods return the messaging client's values and answer only allowed origins.
class MethodTable {
  public:
    enum class Kind { FixedBool, FixedInt, IntegerRequest, TextRequest };

    struct Method {
        std::string_view name;
        bool clientData;
        Kind kind;
        int32_t fixedValue;           // FixedBool (as 0/1) and FixedInt
        int32_t (*integerRequest)();  // IntegerRequest
        char* (*textRequest)();       // TextRequest: C-allocated text or null
    };

    static const Method* find(std::string_view name);
    static std::span<const Method> all();
};

}  // namespace orv
