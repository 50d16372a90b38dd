#include "platform/qt/resources.h"

#include <QFile>
#include <QFontDatabase>
#include <QImageReader>
#include <QPixmap>
#include <QStringList>
#include <cstdio>

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitQuenmoorResources() { Q_INIT_RESOURCE(quenmoor); }

namespace qm::qt {

namespace {

constexpr const char* kFallbackFamily = "Sans Serif";

QString AddFont(const char* path) {
  QFile file(QString::fromLatin1(path));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const int id = QFontDatabase::addApplicationFontFromData(file.readAll());
  if (id < 0) return {};
  const QStringList families = QFontDatabase::applicationFontFamilies(id);
  return families.isEmpty() ? QString() : families.first();
}

// Returns the family the two faces share, or an empty string when either is missing.
QString RegisterPageFonts() {
  const QString light = AddFont(kLightFontPath);
  const QString bold = AddFont(kBoldFontPath);
  if (light.isEmpty() || bold.isEmpty()) return {};
  return bold;  // the bold face carries the plain family name; the light one adds a style
}

void EnsureResources() {
  static const bool registered = [] {
    InitQuenmoorResources();
    return true;
  }();
  (void)registered;
}

}  // namespace

const QString& PageFontFamily() {
  static const QString family = [] {
    EnsureResources();
    QString registered = RegisterPageFonts();
    if (registered.isEmpty()) {
      std::fprintf(stderr, "quenmoor: the embedded page fonts could not be loaded\n");
      registered = QString::fromLatin1(kFallbackFamily);
    }
    return registered;
  }();
  return family;
}

QImage ReadImage(const QString& path, const char* format) {
  QImageReader reader(path, format);
  reader.setAutoDetectImageFormat(false);
  return reader.read();
}

QIcon ProgramIcon() {
  EnsureResources();
  return QIcon(QPixmap::fromImage(ReadImage(QString::fromLatin1(kIconPath), kIconFormat)));
}

const QImage* BitmapCache::Find(uint16_t resourceId) {
  auto found = images_.find(resourceId);
  if (found == images_.end()) {
    EnsureResources();
    QImage image = ReadImage(QString::fromLatin1(kBitmapPathFormat).arg(resourceId), kBitmapFormat);
    // One pixel format for every picture keeps drawing onto the page a plain copy.
    if (!image.isNull()) image = image.convertToFormat(QImage::Format_RGB32);
    found = images_.insert(resourceId, image);
  }
  return found->isNull() ? nullptr : &*found;
}

void BitmapCache::Override(uint16_t resourceId, const QImage& image) {
  images_.insert(resourceId, image.convertToFormat(QImage::Format_RGB32));
}

}  // namespace qm::qt
