// The Windows-1252 conversion of book text and typed answers.
#include "platform/qt/cp1252.h"

#include <QTest>

namespace qm::qt::test {

// Qt Test runs each private slot as a test, and a slot with the suffix _data fills the table for
// the slot of the same name. The two names must therefore change together.
class Cp1252Test : public QObject {
  Q_OBJECT

 private slots:
  void everyByteSurvivesARoundTrip();
  void decodesTheHighBlock_data();
  void decodesTheHighBlock();
  void encodesTypedText_data();
  void encodesTypedText();
};

// Covers the values 1 to 255 and leaves out zero, which ends a C string. The way back gets 256
// bytes of room because the capacity includes the terminating zero, while the returned length of
// 255 does not.
void Cp1252Test::everyByteSurvivesARoundTrip() {
  char bytes[255];
  for (int i = 0; i < 255; ++i) bytes[i] = static_cast<char>(i + 1);
  QString decoded;
  FromCp1252(bytes, 255, &decoded);
  QCOMPARE(decoded.size(), 255);
  char back[256];
  QCOMPARE(ToCp1252(decoded, back, sizeof back), 255);
  QVERIFY(std::memcmp(bytes, back, 255) == 0);
}

// Windows-1252 differs from Latin-1 only in 0x80 to 0x9F, so most rows come from there. Outside
// that block the code point equals the byte, as with 0xE9.
void Cp1252Test::decodesTheHighBlock_data() {
  QTest::addColumn<int>("byte");
  QTest::addColumn<int>("codePoint");
  QTest::newRow("euro") << 0x80 << 0x20AC;
  QTest::newRow("left single quote") << 0x91 << 0x2018;
  QTest::newRow("right single quote") << 0x92 << 0x2019;
  QTest::newRow("em dash") << 0x97 << 0x2014;
  QTest::newRow("Y diaeresis") << 0x9F << 0x0178;
  QTest::newRow("undefined 0x81 keeps its value") << 0x81 << 0x0081;
  QTest::newRow("no-break space") << 0xA0 << 0x00A0;
  QTest::newRow("e acute") << 0xE9 << 0x00E9;
  QTest::newRow("plain letter") << 0x41 << 0x0041;
}

void Cp1252Test::decodesTheHighBlock() {
  QFETCH(int, byte);
  QFETCH(int, codePoint);
  const char text[] = {static_cast<char>(byte), '\0'};
  QCOMPARE(FromCp1252(text), QString(QChar(codePoint)));
}

// The capacity counts the terminating zero: with 7, "anchorage" is cut to the six bytes of
// "anchor", and with 1 only the zero fits.
void Cp1252Test::encodesTypedText_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<int>("capacity");
  QTest::addColumn<QByteArray>("bytes");
  QTest::newRow("ASCII") << "anchor" << 64 << QByteArray("anchor");
  QTest::newRow("Latin-1") << QStringLiteral("caf\u00e9") << 64 << QByteArray("caf\xe9");
  QTest::newRow("typographic quote") << QStringLiteral("it\u2019s") << 64 << QByteArray("it\x92s");
  QTest::newRow("no Windows-1252 form") << QStringLiteral("\u0436") << 64 << QByteArray("?");
  // QString holds this character as two UTF-16 units, yet it must give a single question mark.
  QTest::newRow("outside the BMP is one character")
      << QStringLiteral("a\U0001F600b") << 64 << QByteArray("a?b");
  QTest::newRow("cut to the capacity") << "anchorage" << 7 << QByteArray("anchor");
  QTest::newRow("no room") << "anchor" << 1 << QByteArray("");
}

void Cp1252Test::encodesTypedText() {
  QFETCH(QString, typed);
  QFETCH(int, capacity);
  QFETCH(QByteArray, bytes);
  // The filler is not zero, so a missing terminator shows: the comparison below reads up to the
  // first zero and would pick up extra bytes.
  QByteArray buffer(capacity, '\x7f');
  const int length = ToCp1252(typed, buffer.data(), capacity);
  QCOMPARE(length, bytes.size());
  QCOMPARE(QByteArray(buffer.constData()), bytes);
}

}  // namespace qm::qt::test

QTEST_GUILESS_MAIN(qm::qt::test::Cp1252Test)
#include "cp1252_test.moc"
