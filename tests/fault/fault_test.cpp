// Faults injected into the real terminal reader (the shipped main over the fixture book
// tests/tools/books/clean): each test checks what the user sees, the exit code and the bytes
// the progress file holds afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>  // mkdtemp
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shell/reader.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWaitMs = 20000;  // generous: the sanitizer build on a busy machine
constexpr int16_t kFork = 2;    // the fixture book's first story page
constexpr int16_t kHome = 13;   // reached by Left
constexpr int kLampVariable = 0;
constexpr const char* kSaveFailed = "The progress could not be saved";
constexpr const char* kAnotherReader = "another Quenmoor reader is open in this directory";

class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = (fs::temp_directory_path() / "qm-fault-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchDirectory() {
    std::error_code error;
    fs::remove_all(path_, error);
  }
  const std::string& path() const { return path_; }
  std::string ProgressFile() const { return path_ + "/" + kProgressFileName; }

 private:
  std::string path_;
};

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

int16_t Paragraph(const std::vector<uint8_t>& record) {
  return static_cast<int16_t>(record[progress::kParagraph] | record[progress::kParagraph + 1] << 8);
}

uint8_t LampFlag(const std::vector<uint8_t>& record) {
  return record[progress::kVariableSlots + kLampVariable * progress::kVariableSlotSize +
                progress::kSlotFlag];
}

// A whole record: its size, its magic.
bool IsWholeRecord(const std::vector<uint8_t>& bytes) {
  if (bytes.size() != static_cast<size_t>(kProgressRecordSize)) return false;
  const uint32_t magic = bytes[progress::kMagic] | bytes[progress::kMagic + 1] << 8 |
                         bytes[progress::kMagic + 2] << 16 |
                         static_cast<uint32_t>(bytes[progress::kMagic + 3]) << 24;
  return magic == static_cast<uint32_t>(kProgressMagic);
}

// The reader as a process in a directory, its input a pipe the test writes lines into.
class ReaderProcess {
 public:
  // gate >= 0: the child waits until that pipe is closed before it runs the reader, so that
  // several readers can be let go at the same moment.
  ReaderProcess(const std::string& directory, std::vector<std::string> args = {},
                std::vector<std::string> environment = {}, int gate = -1, int gateWrite = -1) {
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
      return;
    }
    std::vector<std::string> argv = {QM_FAULT_READER};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = fork();
    if (pid_ == 0) {
      if (gateWrite >= 0) close(gateWrite);
      if (gate >= 0) {
        char byte;
        while (read(gate, &byte, 1) > 0) {
        }
      }
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      dup2(err[1], STDERR_FILENO);
      if (chdir(directory.c_str()) != 0) _exit(126);
      unsetenv("COLUMNS");
      for (const std::string& setting : environment) putenv(const_cast<char*>(setting.c_str()));
      std::vector<char*> pointers;
      for (std::string& a : argv) pointers.push_back(a.data());
      pointers.push_back(nullptr);
      execv(pointers[0], pointers.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    input_ = in[1];
    out_ = out[0];
    err_ = err[0];
  }
  ~ReaderProcess() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      Wait();
    }
    for (int fd : {input_, out_, err_}) {
      if (fd >= 0) close(fd);
    }
  }

  void Send(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  void CloseInput() {
    close(input_);
    input_ = -1;
  }
  void Signal(int signal) { kill(pid_, signal); }

  // Waits until the output holds `text` after what an earlier wait found; false on timeout
  // or when the reader ended first.
  bool WaitFor(const std::string& text) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(kWaitMs);
    while (out.find(text, seen_) == std::string::npos) {
      if (Clock::now() > deadline || !Pump(50)) {
        if (out.find(text, seen_) != std::string::npos) break;
        return false;
      }
    }
    seen_ = out.find(text, seen_) + text.size();
    return true;
  }

  // The exit code (128 + the signal for a reader killed by one), -1 when it did not end.
  int Wait() {
    const auto deadline = Clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!exited_) {
      int status = 0;
      const pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        exited_ = true;
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (done < 0) return -1;
      if (Clock::now() > deadline) return -1;
      Pump(20);
    }
    while (Pump(0)) {
    }
    return code_;
  }

  // True once the reader has ended (without waiting for it).
  bool TryWait() {
    Pump(1);
    if (exited_) return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
    exited_ = true;
    code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
  }
  bool exited() const { return exited_; }
  std::string out;
  std::string err;

 private:
  // Reads what the reader wrote; false once both outputs are closed.
  bool Pump(int timeoutMs) {
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    if (poll(fds, 2, timeoutMs) <= 0) return out_ >= 0 || err_ >= 0;
    bool open = false;
    for (int i = 0; i < 2; ++i) {
      int& fd = i == 0 ? out_ : err_;
      std::string& text = i == 0 ? out : err;
      if (fd < 0) continue;
      if (fds[i].revents != 0) {
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
          text.append(buffer, static_cast<size_t>(n));
        } else {
          close(fd);
          fd = -1;
          continue;
        }
      }
      open = true;
    }
    return open;
  }

  pid_t pid_ = -1;
  int input_ = -1;
  int out_ = -1;
  int err_ = -1;
  size_t seen_ = 0;
  bool exited_ = false;
  int code_ = -1;
};

// Plays to Home with the lamp taken, saving on each move: the record to compare with.
std::vector<uint8_t> RecordAtHome(const ScratchDirectory& dir) {
  ReaderProcess reader(dir.path());
  reader.Send("n");
  reader.Send("Take the lamp");
  reader.Send("Left");
  reader.Send("q");
  EXPECT_EQ(reader.Wait(), 0) << reader.err;
  return ReadBytes(dir.ProgressFile());
}

TEST(Fault, DiskFullInTheMiddleOfASaveLeavesThePreviousRecordWhole) {
  ScratchDirectory dir;
  const std::vector<uint8_t> before = RecordAtHome(dir);
  ASSERT_TRUE(IsWholeRecord(before));
  ASSERT_EQ(Paragraph(before), kHome);

  // Every write stops at 4,096 bytes into its file, as a full disk would stop it.
  ReaderProcess reader(dir.path(), {},
                       {std::string("LD_PRELOAD=") + QM_WRITE_FAULT_SHIM,
                        "QM_FAULT_WRITE_LIMIT=4096", "ASAN_OPTIONS=verify_asan_link_order=0"});
  reader.Send("b");  // start again: a new record (paragraph 2, no lamp) to save
  reader.Send("y");
  reader.Send("q");
  EXPECT_EQ(reader.Wait(), 1);
  EXPECT_NE(reader.out.find(std::string("! ") + kSaveFailed), std::string::npos) << reader.out;
  EXPECT_EQ(ReadBytes(dir.ProgressFile()), before) << "the old record, whole";
  EXPECT_FALSE(fs::exists(dir.path() + "/" + kProgressTempFileName));

  // The next start resumes the old record.
  ReaderProcess again(dir.path());
  again.CloseInput();
  EXPECT_EQ(again.Wait(), 0);
  EXPECT_EQ(again.out.rfind("\n----\nHome\n", 0), 0u) << again.out;
}

TEST(Fault, KillNineInTheMiddleOfReadingLosesNothingBeforeThePage) {
  ScratchDirectory dir;
  {
    ReaderProcess reader(dir.path());
    reader.Send("n");
    reader.Send("Take the lamp");
    reader.Send("Left");
    ASSERT_TRUE(reader.WaitFor("----\nHome\n")) << reader.out;
    ASSERT_TRUE(reader.WaitFor("> "));
    reader.Signal(SIGKILL);
    EXPECT_EQ(reader.Wait(), 128 + SIGKILL);
  }
  const std::vector<uint8_t> record = ReadBytes(dir.ProgressFile());
  ASSERT_TRUE(IsWholeRecord(record));
  EXPECT_EQ(Paragraph(record), kHome);
  EXPECT_EQ(LampFlag(record), 1);

  // The lock died with the reader: the next one starts and resumes there.
  ReaderProcess again(dir.path());
  again.Send("i");  // the information page: the lamp is carried
  again.CloseInput();
  EXPECT_EQ(again.Wait(), 0) << again.err;
  EXPECT_EQ(again.out.rfind("\n----\nHome\n", 0), 0u) << again.out;
  EXPECT_NE(again.out.find("You carry a lamp."), std::string::npos) << again.out;
}

// Two readers let go at the same moment in one directory, many times: exactly one reads,
// the other says why and ends with 1; the file holds a whole record (a fresh one, sound on,
// when there was none).
TEST(Fault, OfTwoReadersStartedTogetherExactlyOneRuns) {
  constexpr int kTrials = 150;
  for (const bool existing : {false, true}) {
    for (int trial = 0; trial < kTrials; ++trial) {
      SCOPED_TRACE((existing ? "existing file, trial " : "new directory, trial ") +
                   std::to_string(trial));
      ScratchDirectory dir;
      std::vector<uint8_t> before(kProgressRecordSize, 0);
      before[progress::kParagraph] = kHome;
      before[progress::kMagic] = kProgressMagic & 0xff;
      before[progress::kMagic + 1] = kProgressMagic >> 8;
      if (existing) WriteBytes(dir.ProgressFile(), before);
      int gate[2];
      ASSERT_EQ(pipe2(gate, O_CLOEXEC), 0);
      ReaderProcess first(dir.path(), {}, {}, gate[0], gate[1]);
      ReaderProcess second(dir.path(), {}, {}, gate[0], gate[1]);
      close(gate[0]);
      close(gate[1]);  // both go now

      // The refused one ends by itself; the running one shows its page and waits for input.
      const auto deadline = Clock::now() + std::chrono::milliseconds(kWaitMs);
      while (!first.TryWait() && !second.TryWait() && Clock::now() < deadline) {
      }
      ASSERT_NE(first.exited(), second.exited()) << first.err << second.err;
      ReaderProcess& refused = first.exited() ? first : second;
      ReaderProcess& running = first.exited() ? second : first;
      EXPECT_EQ(refused.Wait(), 1);
      EXPECT_NE(refused.err.find(kAnotherReader), std::string::npos) << refused.err;
      EXPECT_EQ(refused.out, "");
      ASSERT_TRUE(running.WaitFor(existing ? "----\nHome\n" : "----\n")) << running.out;
      running.CloseInput();
      EXPECT_EQ(running.Wait(), 0) << running.err;

      const std::vector<uint8_t> after = ReadBytes(dir.ProgressFile());
      ASSERT_TRUE(IsWholeRecord(after));
      if (existing) {
        EXPECT_EQ(after, before);
      } else {
        EXPECT_EQ(Paragraph(after), kFork);
        EXPECT_EQ(after[progress::kSoundOn], 1);
      }
      if (HasFailure()) return;
    }
  }
}

TEST(Fault, EachStopSignalWhileAQuestionIsOpenEndsTheReaderWithItsPlaceSaved) {
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    ScratchDirectory dir;
    ReaderProcess reader(dir.path());
    reader.Send("n");
    reader.Send("Take the lamp");
    reader.Send("b");  // start at the beginning? asks
    ASSERT_TRUE(reader.WaitFor("(y/n) ")) << reader.out;
    reader.Signal(signal);
    EXPECT_EQ(reader.Wait(), 0) << reader.err;
    // Nothing follows the question: the reader did not read on.
    EXPECT_EQ(reader.out.substr(reader.out.rfind("(y/n) ")), "(y/n) ") << reader.out;
    const std::vector<uint8_t> record = ReadBytes(dir.ProgressFile());
    ASSERT_TRUE(IsWholeRecord(record));
    EXPECT_EQ(Paragraph(record), kFork);
    EXPECT_EQ(LampFlag(record), 1) << "the question was not taken for a Yes";
    // The lock is free again.
    ReaderProcess again(dir.path());
    again.CloseInput();
    EXPECT_EQ(again.Wait(), 0) << again.err;
  }
}

TEST(Fault, TheDirectoryRemovedWhileReadingIsReportedAtTheEnd) {
  ScratchDirectory parent;
  const std::string directory = parent.path() + "/reading";
  fs::create_directory(directory);
  ReaderProcess reader(directory);
  reader.Send("n");
  reader.Send("Left");
  ASSERT_TRUE(reader.WaitFor("----\nHome\n")) << reader.out;
  fs::remove_all(directory);
  reader.Send("q");
  EXPECT_EQ(reader.Wait(), 1);
  EXPECT_NE(reader.out.find(std::string("! ") + kSaveFailed), std::string::npos) << reader.out;
  EXPECT_FALSE(fs::exists(directory));
}

TEST(Fault, NumbersOutOfRangeAreRefusedAtOnce) {
  struct Case {
    std::vector<std::string> args;
    std::string columns;  // the environment's COLUMNS, "" for none
    int code;
    const char* message;
  };
  for (const Case& c : {
           Case{{"--width", "2147483647"}, "", 2, "--width 2147483647: the width must be"},
           Case{{"--width", "1001"}, "", 2, "from 20 to 1000"},
           Case{{"--width", "19"}, "", 2, "from 20 to 1000"},
           Case{{"--width", "-5"}, "", 2, "from 20 to 1000"},
           Case{{"--width", "80x"}, "", 2, "from 20 to 1000"},
           Case{{"--width", "99999999999999999999"}, "", 2, "from 20 to 1000"},
           Case{{}, "2147483647", 2, "COLUMNS is \"2147483647\": it must be a whole number"},
           Case{{}, "0", 2, "COLUMNS is \"0\""},
           Case{{"--width", "20"}, "", 0, ""},
           Case{{"--width", "1000"}, "2147483647", 0, ""},  // --width wins
           Case{{}, "1001", 0, ""},
       }) {
    SCOPED_TRACE(c.columns + (c.args.empty() ? "" : " " + c.args.back()));
    ScratchDirectory dir;
    std::vector<std::string> environment;
    if (!c.columns.empty()) environment.push_back("COLUMNS=" + c.columns);
    ReaderProcess reader(dir.path(), c.args, environment);
    reader.CloseInput();
    EXPECT_EQ(reader.Wait(), c.code);
    if (c.code != 0) {
      EXPECT_NE(reader.err.find(c.message), std::string::npos) << reader.err;
      EXPECT_EQ(reader.out, "");
      EXPECT_FALSE(fs::exists(dir.ProgressFile())) << "nothing is touched";
    }
  }
}

}  // namespace
}  // namespace qm::test
