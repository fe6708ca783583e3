#pragma once

#include <QString>

namespace orv {

// Keeps a version, an amount or a path in its own order inside a sentence of the installed
// language.
class BidiText {
  public:
    // Under a right-to-left language, `text` between FIRST STRONG ISOLATE and POP DIRECTIONAL
    // ISOLATE; elsewhere `text` itself.
    static QString isolated(const QString& text);
};

}  // namespace orv
