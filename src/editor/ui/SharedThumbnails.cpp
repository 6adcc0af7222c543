/*
 * Reads and writes thumbnails in the desktop's shared store. A cell size picks one of four store
 * sizes, the smallest box that holds the cell's long side, and with it a folder under the cache
 * home; each picture's file is named by the MD5 of its file URI. Lookup accepts a stored PNG only
 * while its URI, whole-second modification time and, when present, byte size fields match the
 * picture's file. Store scales a picture down to the box, tags it with those fields and writes it
 * through a temporary file. On any failure both give back an empty image or the unstored picture.
 */
#include "editor/ui/SharedThumbnails.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

namespace velmora::shared_thumbnails {

namespace {

struct Size {
    int box;
    const char* folder;
};
constexpr Size kSizes[] = {{128, "normal"}, {256, "large"}, {512, "x-large"}, {1024, "xx-large"}};

// A 96 x 72 cell has long side 96, so it gets "normal" (128); 200 x 150 gets "large"; a long side
// above 1024 gets nullptr, and callers then neither look up nor store.
const Size* SizeFor(QSize cell) {
    const int longSide = std::max(cell.width(), cell.height());
    for (const Size& s : kSizes)
        if (longSide <= s.box)
            return &s;
    return nullptr;
}

QString CacheHome() {
    // The standard says: $XDG_CACHE_HOME when it is an absolute path, else
    // $HOME/.cache.
    const QString xdg = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    const QString home = qEnvironmentVariable("HOME");
    // Without a usable home the result is "", so FolderFor returns "" and nothing is read or
    // written.
    if (home.isEmpty() || !QDir::isAbsolutePath(home))
        return {};
    return home + "/.cache";
}

QString NameFor(const QString& path) {
    return QString::fromLatin1(
               QCryptographicHash::hash(FileUri(path), QCryptographicHash::Md5).toHex()) +
           ".png";
}

// Whole seconds, as the standard writes the time.
QString MTimeOf(const QFileInfo& info) {
    return QString::number(info.lastModified().toSecsSinceEpoch());
}

}  // namespace

QString FolderFor(QSize cell) {
    const Size* size = SizeFor(cell);
    const QString home = CacheHome();
    if (size == nullptr || home.isEmpty())
        return {};
    return home + "/thumbnails/" + size->folder + "/";
}

int BoxFor(QSize cell) {
    const Size* size = SizeFor(cell);
    return size == nullptr ? 0 : size->box;
}

QByteArray FileUri(const QString& path) {
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded();
}

QImage Lookup(const QString& path, QSize cell) {
    const QString folder = FolderFor(cell);
    if (folder.isEmpty())
        return {};
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    QImage thumb(folder + NameFor(path), "PNG");
    if (thumb.isNull())
        return {};
    // Fields compare as text; a missing field reads as empty and fails the check.
    if (thumb.text("Thumb::URI").toUtf8() != FileUri(path) ||
        thumb.text("Thumb::MTime") != MTimeOf(info))
        return {};
    const QString size = thumb.text("Thumb::Size");
    // The size field is optional: a thumbnail without it still passes.
    if (!size.isEmpty() && size != QString::number(info.size()))
        return {};
    // A thumbnail of a small picture is the picture itself; one that does
    // not cover the cell is made again from the photo.
    if (thumb.width() < cell.width() && thumb.height() < cell.height())
        return {};
    return thumb;
}

QImage Store(const QString& path, QSize cell, const QImage& picture) {
    const Size* size = SizeFor(cell);
    if (size == nullptr || picture.isNull())
        return picture;
    QImage thumb = picture;
    // Keeps the aspect ratio: 640 x 480 in a 128 box becomes 128 x 96; pictures within the box are
    // stored unscaled.
    if (picture.width() > size->box || picture.height() > size->box)
        thumb = picture.scaled(size->box, size->box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QString folder = FolderFor(cell);
    const QFileInfo info(path);
    if (folder.isEmpty() || !info.isFile())
        return thumb;
    // Never thumbnail the store's own files.
    if (info.absoluteFilePath().startsWith(QFileInfo(folder).absoluteFilePath()))
        return thumb;
    // The store's folders are private to the user (0700), as the standard asks.
    if (!QDir().mkpath(folder))
        return thumb;
    // Only the last folder gets 0700; parents made by mkpath keep their default mode.
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QImage stored = thumb;
    stored.setText("Thumb::URI", QString::fromUtf8(FileUri(path)));
    stored.setText("Thumb::MTime", MTimeOf(info));
    stored.setText("Thumb::Size", QString::number(info.size()));
    stored.setText("Software", "Velmora");
    QSaveFile file(folder + NameFor(path));
    if (!file.open(QIODevice::WriteOnly))
        return thumb;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // After cancelWriting, commit discards the temporary file, so a failed save leaves any earlier
    // thumbnail in place; the caller still gets thumb.
    if (!stored.save(&file, "PNG"))
        file.cancelWriting();
    file.commit();
    return thumb;
}

}  // namespace velmora::shared_thumbnails
