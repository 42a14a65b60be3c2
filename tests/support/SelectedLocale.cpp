#include "SelectedLocale.h"

#include <stdlib.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <locale>
#include <stdexcept>

#include "Files.h"

namespace ZrkTest {

SelectedLocale::SelectedLocale(const std::string& name, For scope) : name_(name), scope_(scope) {
  if (Select()) return;
  std::string folder = ScratchFolder() + "/zrk-locale-XXXXXX";
  if (mkdtemp(folder.data()) == nullptr) {
    why_ = "no folder for it could be made in " + ScratchFolder();
    return;
  }
  folder_ = folder;
  // "de_DE.UTF-8": the source de_DE with the character map UTF-8.
  const std::string source = name_.substr(0, name_.find('.'));
  const std::string charmap = name_.find('.') == std::string::npos ? "UTF-8" : name_.substr(name_.find('.') + 1);
  const std::string command =
      "localedef -i " + source + " -f " + charmap + " " + folder_ + "/" + name_ + " >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0 && !Exists(folder_ + "/" + name_)) {
    why_ = "localedef cannot make it from the system's sources: install locales (scripts/install-dependencies)";
    return;
  }
  setenv("LOCPATH", folder_.c_str(), 1);
  if (!Select()) why_ = "it was made, but the C library does not select it";
}

SelectedLocale::~SelectedLocale() {
  std::setlocale(LC_ALL, "C");
  std::locale::global(std::locale::classic());
  unsetenv("LOCPATH");
  if (!folder_.empty()) static_cast<void>(std::system(("rm -rf '" + folder_ + "'").c_str()));
}

std::vector<std::string> SelectedLocale::Environment() const {
  std::vector<std::string> environment{"LANG=" + name_, "LC_ALL=" + name_};
  if (folder_.empty()) return environment;
  environment.push_back("LOCPATH=" + folder_);
  // With LOCPATH set, glibc's newlocale keeps a copy of it for good, and libraries call it as
  // they load (p11-kit, under libcups): a program built with the leak checker needs the test's
  // suppressions.
  if (const char* options = std::getenv("LSAN_OPTIONS")) environment.push_back(std::string("LSAN_OPTIONS=") + options);
  return environment;
}

bool SelectedLocale::Select() {
  if (std::setlocale(LC_ALL, name_.c_str()) == nullptr) return false;
  if (scope_ == For::CLibraryAndStreams) {
    try {
      std::locale::global(std::locale(name_));
    } catch (const std::runtime_error&) {
      std::setlocale(LC_ALL, "C");
      return false;
    }
  }
  return true;
}

}  // namespace ZrkTest
