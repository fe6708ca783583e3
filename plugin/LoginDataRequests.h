// The seven request functions: each asks the messaging client for one value over its port.
// Text results are new buffers from the C allocator (free() them), or null when there is no value;
// integer results are 0 when there is no value.
#pragma once

#include <cstdint>

#include "plugin/Export.h"

extern "C" {
ORV_EXPORT int32_t GetPVACount();
ORV_EXPORT char* GetOrvNumber();
ORV_EXPORT int32_t GetFaceIndex();
ORV_EXPORT char* GetNickName();
ORV_EXPORT int32_t GetGender();
ORV_EXPORT char* GetGtKey();
ORV_EXPORT char* GetWebSt();
}
