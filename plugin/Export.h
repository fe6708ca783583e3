// Marks the symbols that the browser binds by name; everything else stays hidden.
#pragma once

#define ORV_EXPORT __attribute__((visibility("default")))
