// platform/qt: the resources compiled into the reader (pictures, toolbar bitmaps, sounds, icon,
// the two faces of the page font) and the bitmap cache the page is drawn from.
#pragma once

#include <QHash>
#include <QIcon>
#include <QImage>
#include <QString>
#include <cstdint>

namespace qm::qt {

// Resource paths inside the compiled resource file.
inline constexpr const char* kBitmapPathFormat = ":/bitmaps/%1.bmp";
inline constexpr const char* kSoundUrlFormat = "qrc:/sounds/%1.wav";
inline constexpr const char* kSoundPathFormat = ":/sounds/%1.wav";
inline constexpr const char* kIconPath = ":/icon.png";
inline constexpr const char* kLightFontPath = ":/fonts/OpenSans-Light.ttf";
inline constexpr const char* kBoldFontPath = ":/fonts/OpenSans-Bold.ttf";
inline constexpr const char* kFontLicensePath = ":/fonts/LICENSE-OpenSans.txt";
inline constexpr const char* kBitmapFormat = "bmp";
inline constexpr const char* kIconFormat = "png";

// The family of the two embedded page font faces. The first call (after QApplication exists)
// registers the faces (this and the other readers of resources below make the resources
// available first); when they cannot be registered it
// says so on stderr and returns the family of the system's sans-serif font instead.
const QString& PageFontFamily();

// A picture of the given format, read by Qt's own reader of that format. Reading by the file's
// name and contents would first ask every image-format plugin whether it reads the format,
// loading them all, though the resources are all formats Qt reads itself.
QImage ReadImage(const QString& path, const char* format);

QIcon ProgramIcon();

// Bitmaps by resource id, loaded on first use and kept for the life of the window: a page
// turn draws every picture twice and must not decode it each time.
class BitmapCache {
 public:
  // nullptr when the resource does not exist or cannot be decoded.
  const QImage* Find(uint16_t resourceId);
  // Replaces (or adds) the picture of a resource id; tests use it for fixture books.
  void Override(uint16_t resourceId, const QImage& image);

 private:
  QHash<uint16_t, QImage> images_;  // a null image marks a resource that failed to load
};

}  // namespace qm::qt
