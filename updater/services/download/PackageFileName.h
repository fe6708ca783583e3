#pragma once

#include <string>

namespace orv {

// Chooses the local file name of a downloaded package. Pure string functions, no I/O.
class PackageFileName {
  public:
    // Name given when nothing usable is left of the suggested one.
    static constexpr const char* kFallback = "package";
    // Longest name in bytes; leaves room for the temporary file's prefix and suffix.
    static constexpr std::size_t kMaxLength = 200;
    // Longest extension (with its dot) that a cut name keeps.
    static constexpr std::size_t kMaxExtensionLength = 16;

    // The file name a Content-Disposition header value suggests: `filename*` (RFC 5987,
    // percent-decoded) before `filename` (quoted or plain). Empty when it names none.
    static std::string fromContentDisposition(const std::string& headerValue);

    // The last path segment of `url` (query and fragment dropped), percent-decoded.
    static std::string fromUrl(const std::string& url);

    // The suggested name: from the header when it names one, else from the address.
    static std::string suggested(const std::string& contentDisposition, const std::string& url);

    // Reduces `name` to a safe base name: the part after the last '/' or '\\', without control
    // and format characters (bidi overrides, zero-width ones; Unicode Cc, Cf, Zl, Zp), leading dots
    // or surrounding blanks, invalid UTF-8 bytes replaced by '_', at most kMaxLength bytes: a
    // longer name loses the end of its stem and keeps its extension, never cutting a UTF-8
    // sequence. kFallback when nothing is left. Never "." or "..", never hidden.
    static std::string safe(const std::string& name);

    // The name's n-th choice when earlier ones are taken: `name` itself for 1, "stem (n).ext"
    // after that (the extension is what follows the last dot, none for a leading one).
    static std::string numbered(const std::string& name, int number);
};

}  // namespace orv
