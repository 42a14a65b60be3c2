#pragma once

#include <optional>
#include <string>
#include <string_view>

// The lines of the scheduler's own files (cupsd.conf, cups-files.conf, subscriptions.conf), read
// the scheduler's way: a directive is a line's first word, whose case does not matter, and its
// value is the rest of the line after the blanks that follow it.
namespace AgentUnix::Directives {

bool EqualIgnoringCase(std::string_view left, std::string_view right);

// True when the line's directive is the one named.
bool HasDirective(std::string_view line, std::string_view directive);

// The line's value, without the line end; empty when the line holds its directive alone.
std::string_view DirectiveValue(std::string_view line);

// The value of the last line of the text whose directive is the one named, the lines read as the
// scheduler reads them (ConfigLines), a line with its directive alone giving an empty value;
// nothing when no line names it. A later line overrides an earlier one, as it does for the
// scheduler when it takes the later value.
std::optional<std::string> LastValue(std::string_view text, std::string_view directive);

// A directive as the scheduler takes it from one of its files, read from the file.
struct FileDirective {
  // The value of its last line; nothing when the file names none, or could not be read.
  std::optional<std::string> value;
  // Why the file could not be read ("/etc/cups/cups-files.conf cannot be read: Permission
  // denied"); empty when it was read, or when it is missing.
  std::string readFailure;
  bool missing = false;  // there is no such file, which the scheduler takes as one naming nothing
};

FileDirective FromFile(const std::string& path, std::string_view directive);

}  // namespace AgentUnix::Directives
