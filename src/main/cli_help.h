#pragma once
// What grivo-cli says about itself: each command in one line, and the options each command
// takes, with the value each one wants. The parser of the arguments reads the same table, so a
// command takes exactly the options its help lists.

#include <string>
#include <string_view>

namespace grivo::cli {

struct CommandHelp {
    const char* name;
    const char* does;                    // one line
    const char* operand = "FICHIER.mid"; // what it reads
};

struct OptionHelp {
    const char* name;        // "--parametres"
    const char* value;       // "FICHIER.set"; nullptr for an option without a value
    const char* does;        // one line
    const char* commands;    // the commands that take it, separated by blanks
    bool repeatable = false; // may be given more than once
};

extern const CommandHelp kCommandHelp[];
extern const std::size_t kCommandCount;
extern const OptionHelp kOptionHelp[];
extern const std::size_t kOptionCount;

// The command of that name; nullptr for none.
const CommandHelp* command_named(std::string_view name);
// The option of that name when `command` takes it; nullptr otherwise.
const OptionHelp* option_of(std::string_view command, std::string_view option);

// Every command in one line (grivo-cli --help).
std::string summary();
// The options of one command (grivo-cli COMMANDE --help).
std::string command_help(const CommandHelp& c);

} // namespace grivo::cli
