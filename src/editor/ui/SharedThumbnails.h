// The thumbnail store that desktop programs share (the freedesktop.org
// thumbnail managing standard): $XDG_CACHE_HOME/thumbnails/normal/ (128
// pixels on the long side), large/ (256), x-large/ (512) and xx-large/
// (1024), one PNG per picture named by the MD5 of the picture's file URI.
// A stored thumbnail carries the URI and the picture's modification time in
// its "Thumb::URI" and "Thumb::MTime" text fields and is valid only while
// both still match. The file manager fills the same store, and a folder of
// photos opened a second time shows its thumbnails without decoding a photo.
//
// Threading: every function may run on any thread; writes go to a temporary
// file in the store's folder that is renamed into place, so two writers of
// the same thumbnail (two programs, or two of our threads) never leave half
// a file behind.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace velmora::shared_thumbnails {

// The folder for thumbnails that cover a cell of this size ("" when the cell
// is larger than the largest size the store keeps or no cache folder is
// known), ending with '/'.
QString FolderFor(QSize cell);

// The long side of the store's thumbnails for a cell (128, 256, 512 or
// 1024); 0 when the cell is larger than any of them.
int BoxFor(QSize cell);

// The file URI of a local path, as the store names it (file:///…, percent
// encoded).
QByteArray FileUri(const QString& path);

// The valid stored thumbnail of the picture at path that covers the cell;
// null when there is none.
QImage Lookup(const QString& path, QSize cell);

// Makes the store's thumbnail of the picture at path from picture (scaled
// down to the store's size for the cell when larger), stores it and returns
// it, so that a thumbnail shown from the store and one shown from a fresh
// decode are the same picture. The thumbnail is returned unstored when the
// store cannot be written or the picture's time cannot be read, and
// picture itself when the cell is larger than any size the store keeps.
QImage Store(const QString& path, QSize cell, const QImage& picture);

}  // namespace velmora::shared_thumbnails
