#pragma once

#include <fnmatch.h>
#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QString>

#include <iterator>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace orv::test {

// Turns the orv.* log categories on (as QT_LOGGING_RULES="orv.*=true" does) or leaves them at
// their default for its lifetime, and collects what `category` logs, from whichever thread.
class LogCapture {
  public:
    LogCapture(const char* category, bool on) {
        std::lock_guard lock(mutex_);
        category_ = category;
        QLoggingCategory::setFilterRules(on ? QStringLiteral("orv.*=true") : QString());
        previous_ = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() {
        qInstallMessageHandler(previous_);
        QLoggingCategory::setFilterRules(QString());
        std::lock_guard lock(mutex_);
        lines_.clear();
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> take() {
        std::lock_guard lock(mutex_);
        return std::exchange(lines_, {});
    }

    // One failure logged its reason once when logging is on, and nothing when it is off.
    // `expected` is a pattern as fnmatch reads it: "*" stands for a part that varies from run
    // to run (a time in libcurl's message).
    void expectReason(bool on, const std::string& expected, const std::string& label) {
        const auto lines = take();
        if (!on) {
            EXPECT_TRUE(lines.empty()) << label << ": " << (lines.empty() ? "" : lines[0]);
            return;
        }
        ASSERT_EQ(lines.size(), 1u) << label;
        EXPECT_TRUE(::fnmatch(expected.c_str(), lines[0].c_str(), 0) == 0)
            << label << "\n  logged:   " << lines[0] << "\n  expected: " << expected;
    }

  private:
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message) {
        std::lock_guard lock(mutex_);
        if (context.category != nullptr && category_ == context.category) {
            lines_.push_back(message.toStdString());
        }
    }
    static inline std::mutex mutex_;
    static inline std::string category_;
    static inline std::vector<std::string> lines_;

    QtMessageHandler previous_ = nullptr;
};

// Every case of a table twice: first with logging on, then with it off.
template <typename Cases>
auto casesWithLogging(const Cases& cases) {
    using Case = std::decay_t<decltype(*std::begin(cases))>;
    std::vector<std::pair<const Case&, bool>> runs;
    for (const bool on : {true, false}) {
        for (const Case& c : cases) {
            runs.emplace_back(c, on);
        }
    }
    return runs;
}

}  // namespace orv::test
