#include "runs/build_console.h"

#include "console/console_channel.h"

namespace qel {

namespace {

class HandleConsole final : public BuildConsole {
public:
    explicit HandleConsole(ConsoleRef console) : console_(std::move(console)) {}
    int consolePrintf(std::string_view text) override { return console_.consolePrintf(text); }
    int writeString(std::string_view text) override { return console_.writeString(text); }
    void openOutputFile(const std::string& path) override { console_.openOutputFile(path); }
    void closeOutputFile() override { console_.closeOutputFile(); }
    void clear() override { console_.Clear(); }

private:
    ConsoleRef console_;
};

}  // namespace

std::shared_ptr<BuildConsole> makeBuildConsole(const ConsoleRef& console) {
    return std::make_shared<HandleConsole>(console);
}

}  // namespace qel
