#pragma once

#include <QString>

namespace orv {

// Keeps a version or an amount (left-to-right text) in its own order inside a sentence of the
// installed language.
class BidiText {
  public:
    // Under a right-to-left language, `text` between LEFT-TO-RIGHT ISOLATE and POP DIRECTIONAL
    // ISOLATE; elsewhere `text` itself.
    static QString isolated(const QString& text);
};

}  // namespace orv
