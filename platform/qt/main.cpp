// quenmoor-qt: the Linux desktop reader of the linked-in book.
#include "book/book.h"
#include "platform/qt/reader_main.h"

int main(int argc, char** argv) { return qm::qt::RunReader(argc, argv, qm::QuenmoorBook()); }
