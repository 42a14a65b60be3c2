#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ZrkTest {

// An argument vector as a program's main receives it: the texts and the closing null. A missing
// entry is a null pointer where the text would be; an entry changed in place stays where main's
// vector points.
class ArgumentVector {
 public:
  explicit ArgumentVector(std::vector<std::optional<std::string>> texts) : texts_(std::move(texts)) {
    for (auto& text : texts_) pointers_.push_back(text ? text->data() : nullptr);
    pointers_.push_back(nullptr);
  }
  char** get() { return pointers_.data(); }
  std::optional<std::string>& operator[](std::size_t index) { return texts_[index]; }

 private:
  std::vector<std::optional<std::string>> texts_;
  std::vector<char*> pointers_;
};

}  // namespace ZrkTest
