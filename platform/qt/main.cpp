// quenmoor-qt (installed as quenmoor): the Linux desktop reader of the linked-in book.
//   quenmoor [--user-data] [Qt options]    quenmoor --version
// The progress file is read and saved in the current directory, or with --user-data (the
// desktop menu entry passes it) in the user's data directory, created on first use.
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstring>
#include <string>

#include "book/book.h"
#include "platform/posix/user_data_dir.h"
#include "platform/qt/reader_main.h"
#include "platform/terminal/picture_table.h"
#include "quenmoor_version.h"

namespace {

bool HasOption(int argc, char** argv, const char* option) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], option) == 0) return true;
  }
  return false;
}

// Takes option out of argv (and argc), so that the reader and Qt see only their own options.
void RemoveOption(int* argc, char** argv, const char* option) {
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    if (std::strcmp(argv[i], option) != 0) argv[kept++] = argv[i];
  }
  argv[kept] = nullptr;
  *argc = kept;
}

// The picture table's description of a bitmap, for screen readers.
QString DescribeBookPicture(uint16_t resourceId) {
  for (const qm::terminal::PictureDescription& picture : qm::terminal::BookPictureDescriptions()) {
    if (picture.resourceId == resourceId) return QString::fromUtf8(picture.description);
  }
  return {};
}

const char* ProgramName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// Started from the menu, nobody sees stderr: the reason goes into a message box.
int ReportStartFailure(int argc, char** argv, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", ProgramName(argv[0]), message.c_str());
  QApplication app(argc, argv);
  QMessageBox::critical(nullptr, QStringLiteral("Quenmoor"), QString::fromStdString(message));
  return EXIT_FAILURE;
}

}  // namespace

int main(int argc, char** argv) {
  if (HasOption(argc, argv, "--version")) {
    std::printf("%s %s\n", ProgramName(argv[0]), QM_VERSION);
    return EXIT_SUCCESS;
  }
  if (HasOption(argc, argv, qm::posix::kUserDataOption)) {
    std::string error;
    if (!qm::posix::EnterUserDataDirectory(&error)) return ReportStartFailure(argc, argv, error);
    RemoveOption(&argc, argv, qm::posix::kUserDataOption);
  }
  return qm::qt::RunReader(argc, argv, qm::QuenmoorBook(), DescribeBookPicture);
}
