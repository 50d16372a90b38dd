#include "platform/qt/resources.h"

#include <QFile>
#include <QFontDatabase>
#include <QStringList>

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitQuenmoorResources() { Q_INIT_RESOURCE(quenmoor); }

namespace qm::qt {

void InitResources() { InitQuenmoorResources(); }

namespace {

QString AddFont(const char* path) {
  QFile file(QString::fromLatin1(path));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const int id = QFontDatabase::addApplicationFontFromData(file.readAll());
  if (id < 0) return {};
  const QStringList families = QFontDatabase::applicationFontFamilies(id);
  return families.isEmpty() ? QString() : families.first();
}

}  // namespace

QString RegisterPageFonts() {
  const QString light = AddFont(kLightFontPath);
  const QString bold = AddFont(kBoldFontPath);
  if (light.isEmpty() || bold.isEmpty()) return {};
  return bold;  // the bold face carries the plain family name; the light one adds a style
}

QIcon ProgramIcon() { return QIcon(QString::fromLatin1(kIconPath)); }

const QImage* BitmapCache::Find(uint16_t resourceId) {
  auto found = images_.find(resourceId);
  if (found == images_.end()) {
    QImage image(QString::fromLatin1(kBitmapPathFormat).arg(resourceId));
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
