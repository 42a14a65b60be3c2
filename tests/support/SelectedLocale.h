#pragma once

#include <string>
#include <vector>

namespace ZrkTest {

// A locale such as "de_DE.UTF-8" selected for the process for the object's life, made from the
// system's locale sources (package locales) in a folder of the test's own when the system has
// it not compiled; the classic locale again afterwards. The C library's locale is selected as
// the filter selects it from its environment; with Streams, so is the C++ global locale that
// streams take by default.
class SelectedLocale {
 public:
  enum class For { CLibrary, CLibraryAndStreams };
  SelectedLocale(const std::string& name, For scope);
  ~SelectedLocale();
  SelectedLocale(const SelectedLocale&) = delete;
  SelectedLocale& operator=(const SelectedLocale&) = delete;

  // Whether the locale is in force; when not, why.
  bool Selected() const { return why_.empty(); }
  const std::string& WhyNot() const { return why_; }
  // What selects it for a program started with an environment of its own: LANG and LC_ALL, and
  // LOCPATH where it was made in a folder of the test's (with the test's LSAN_OPTIONS, if any).
  std::vector<std::string> Environment() const;

 private:
  bool Select();

  std::string name_;
  For scope_;
  std::string folder_;
  std::string why_;
};

}  // namespace ZrkTest
