#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The lines of the scheduler's configuration files as libcups's cupsFileGetConf hands them to the
// scheduler, and those of cupsd.conf that the scheduler takes as its own settings.
// A line ends at LF, CR or CR LF, and a physical line longer than 2047 bytes is read as several;
// a NUL byte ends what is read of a line. From the first # on, a line is a comment, with the
// blanks before it, unless a backslash comes before that #: then the backslash goes, and the rest
// of the line stays, later # included. Blanks are space, tab, CR, LF, vertical tab and form feed.
// What is left without its leading blanks is the directive up to the first blank, and the value
// after the blanks that follow, without its trailing blanks. A line that begins with < and does
// not end with > has no value; one that does loses the >.
namespace AgentUnix::ConfigLines {

struct Line {
  std::string directive;  // as written; the scheduler compares it ignoring the case
  // Nothing when the line holds its directive alone, or is a < line without its >.
  std::optional<std::string> value;
};

// Every line that holds a directive, in the file's order.
std::vector<Line> Read(std::string_view text);

// The lines of cupsd.conf outside its <Location PATH> and <Policy NAME> blocks, which the scheduler
// reads as its settings: a block begins at such a line with a value and lasts until the line
// whose directive is </Location> (</Policy>), or to the end of the file. The lines within one
// belong to that block alone, whatever they say.
std::vector<Line> CupsdSettings(std::string_view cupsdConf);

}  // namespace AgentUnix::ConfigLines
