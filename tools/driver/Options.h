// The option table of one driver command, and its parser. Every command
// declares its options and arguments once, here; the parser checks what it is
// given against that table (unknown options, missing values, numbers that do
// not read or fall outside their range, a wrong count of arguments) before the
// command runs, and the same table gives the usage line and the help.
//
// Secrets never come from the command line (any local user can read it): a
// secret option takes a file whose first line is the secret, or - for
// standard input. The old form without "-file" is refused with a message
// naming the new one.
//
// Threads: built and read on the main thread before anything else starts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace driver {

class Args;

struct Endpoint {
    std::string host;
    uint16_t port = 0;
};

// The largest 64-bit id: user and room ids are positive 64-bit numbers.
inline constexpr int64_t kMaxId = INT64_MAX;
// Room ids travel as 32 bits on the room server's wire.
inline constexpr int64_t kMaxRoomId = UINT32_MAX;
// The longest run a command takes: a day.
inline constexpr int64_t kMaxSeconds = 86400;

class Options {
  public:
    enum class Kind { Flag, Text, Number, Choice, Endpoint, SecretFile, Refused };

    struct Option {
        Kind kind = Kind::Flag;
        std::string name;  // "--room"
        std::string meta;  // what its value is: "ID", "FILE|-"
        std::string help;
        int64_t min = 0, max = 0;          // Number
        std::vector<std::string> choices;  // Choice
        std::optional<std::string> fallback;
        bool required = false;
        bool repeatable = false;
        bool nonEmpty = false;
    };

    struct Argument {
        std::string meta;  // "PRODUCT"
        std::string help;
        bool number = false;
        int64_t min = 0, max = 0;
        bool optional = false;
        bool many = false;  // takes every argument left (zero or more)
    };

    Options& flag(std::string name, std::string help);
    Options& text(std::string name, std::string meta, std::string help);
    Options& number(std::string name, std::string meta, int64_t min, int64_t max, std::string help);
    Options& choice(std::string name, std::vector<std::string> choices, std::string help);
    // HOST:PORT, the port 1 to 65535.
    Options& endpoint(std::string name, std::string help);
    // NAME-file FILE|-: the first line of FILE (or of standard input), kept
    // off every output. NAME itself, the old form that took the secret as
    // its value, is refused with a message naming the new one.
    Options& secretFile(std::string name, std::string help, bool refuseOldForm = true);
    // An option no longer taken: refused with the message.
    Options& refuse(std::string name, std::string message);

    Options& argument(std::string meta, std::string help);
    Options& numberArgument(std::string meta, int64_t min, int64_t max, std::string help);
    Options& optionalArgument(std::string meta, std::string help);
    Options& moreArguments(std::string meta, std::string help);
    // What to say when arguments come where the table takes none.
    Options& refuseArguments(std::string message);

    // Modifiers of the option added last.
    Options& byDefault(std::string value);
    Options& required();
    Options& repeatable();
    Options& nonEmpty();

    // The usage line after the command's name, made from the table unless
    // set here (for choices between options the table cannot say).
    Options& synopsis(std::string text);
    std::string usage() const;

    // Rows of the help: ("--user ID", "the buyer (1 to ...; default ...)").
    std::vector<std::pair<std::string, std::string>> argumentRows() const;
    std::vector<std::pair<std::string, std::string>> optionRows() const;

    // Reads args against the table. False with the reason in *error; *secretError
    // tells a secret file that cannot be read (no usage line needed) from a
    // command line that is wrong.
    bool parse(const std::vector<std::string>& args, Args* out, std::string* error,
               bool* secretError) const;

    const Option* find(const std::string& name) const;

  private:
    Option& last();
    std::vector<Option> options_;
    std::vector<Argument> arguments_;
    std::string argumentsRefused_;
    std::string synopsis_;
};

// Reads text as a whole decimal number from min to max. False with the reason.
bool readNumber(const std::string& text, int64_t min, int64_t max, int64_t* value,
                std::string* why);
// Reads HOST:PORT, the port from 1 to 65535.
bool readEndpoint(const std::string& text, Endpoint* out);

}  // namespace driver
