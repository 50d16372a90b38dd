// Helpers of the bookc tests: the fixture book, scratch copies of it and their diagnostics.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/bookc/book_source.h"
#include "tools/bookc/check.h"
#include "tools/bookc/diagnostic.h"
#include "tools/bookc/packing.h"

namespace bookc_test {

inline std::string GoodBook() { return std::string(QM_TEST_DIR) + "/bookc/books/good"; }

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

// A fresh directory under the system's temporary directory, removed when destroyed.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& name) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::temp_directory_path() /
            ("bookc-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" + name);
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() { std::filesystem::remove_all(path_); }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// A copy of the good fixture book to break.
class BookCopy : public ScratchDir {
 public:
  explicit BookCopy(const std::string& name) : ScratchDir(name) {
    std::filesystem::copy(GoodBook(), path(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
  }

  // Replaces the first occurrence of `from` in the book's file `file`; returns the 1-based
  // line where it stood (0 when it is not there, which fails the test).
  int Replace(const std::string& file, const std::string& from, const std::string& to) {
    std::string content = ReadFile(path() / file);
    const size_t at = content.find(from);
    EXPECT_NE(at, std::string::npos) << "'" << from << "' not in " << file;
    if (at == std::string::npos) return 0;
    const int line = 1 + static_cast<int>(std::count(content.begin(), content.begin() + at, '\n'));
    content.replace(at, from.size(), to);
    WriteFile(path() / file, content);
    return line;
  }
};

// Loads, checks and packs a book directory as `bookc check` does.
inline std::vector<bookc::Diagnostic> CheckDirectory(const std::string& dir) {
  std::vector<bookc::Diagnostic> diagnostics;
  bookc::BookSource source;
  bookc::LoadBookSource(dir, &source, &diagnostics);
  bookc::CheckBook(source, &diagnostics);
  bookc::CompiledBook compiled;
  compiled.Build(source, &diagnostics);
  return diagnostics;
}

inline std::string Describe(const std::vector<bookc::Diagnostic>& diagnostics) {
  std::string out;
  for (const auto& d : diagnostics) out += "  " + d.Format() + "\n";
  return out.empty() ? "  (none)\n" : out;
}

}  // namespace bookc_test
