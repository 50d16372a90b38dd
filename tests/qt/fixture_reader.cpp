// The Qt reader over the fixture book, for tests that need a second reader process.
#include "book/book.h"
#include "platform/qt/reader_main.h"

namespace qm {
const Book& FixtureBook();
}

int main(int argc, char** argv) { return qm::qt::RunReader(argc, argv, qm::FixtureBook()); }
