#pragma once
// StoppableFile: a file whose reading can be ended from outside. An image
// reader pulls its file through it as it decodes, so a decode nobody waits
// for any more (its window closed, its panel cancelled) stops at its next
// read instead of running on for seconds: the reader sees the file end and
// finishes at once with what it has, which the caller then drops.
//
// Thread: the thread that reads it; `stopped` is asked on that thread.
#include <QFile>

#include <functional>
#include <utility>

namespace kl {

class StoppableFile : public QFile {
public:
    StoppableFile(const QString& name, std::function<bool()> stopped) : QFile(name), stopped_(std::move(stopped)) {}

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        if (stopped_ && stopped_()) return -1;
        return QFile::readData(data, maxSize);
    }

private:
    std::function<bool()> stopped_;
};

}  // namespace kl
