#pragma once
// PictureWorker: reads the pictures the windows show (portraits and
// multimedia links in record windows, the portrait column, chart boxes) on
// worker threads: a costly picture (a progressive JPEG of many scans, a
// photograph of many megapixels) never holds the main thread. A window
// asks with a receiver and gets the picture in a callback on the main
// thread, showing a placeholder meanwhile. When the receiver is destroyed
// first (its window or database closed) the result is dropped unseen and a
// decode still running stops at its next read of the file. Reading touches
// only the file or bytes named in the order, never live records.
//
// Thread: ask from the main thread; the callback runs there too.
#include <QImage>
#include <QSize>

#include <functional>
#include <optional>
#include <string>

#include "document/ThumbnailImaging.h"

class QObject;

namespace kl::PictureWorker {

struct Order {
    std::optional<std::string> data;  // a stored thumbnail's bytes, read first
    std::optional<std::string> path;  // else the image file
    QSize atMost;                     // fitted into it; empty: its own size
    // With a file: a thumbnail is made of it first and the picture read from
    // that, so the window can keep it as its record's thumbnail.
    std::optional<ThumbnailRecipe> thumbnail;
};

struct Picture {
    QImage image;                          // null when it could not be read
    std::optional<std::string> thumbnail;  // the JPEG made on the way
    std::string why;                       // why a null image was not read
};

// Reads the picture off the main thread; `done` runs on the main thread
// with it unless `receiver` is destroyed first.
void read(QObject* receiver, Order order, std::function<void(Picture)> done);

// For tests: called on the worker before each picture is read, so a test
// can hold a read while it looks at the window. An empty hook removes it.
void setReadHook(std::function<void()> hook);
// Waits until no picture is being read (the callbacks still need the main
// thread's event loop).
void waitForReads();

}  // namespace kl::PictureWorker
