// Multimedia links in a record window show what their files are: each file
// type its own icon from the desktop's theme, a file that cannot be read the
// no-permission icon.
#include <gtest/gtest.h>

#include <QIcon>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "app/ui/LibraryIcons.h"
#include "app/ui/CostlyJpeg.h"
#include "app/ui/HeldPictureReads.h"
#include "app/ui/PictureWorker.h"
#include "browser/ui/BrowserTestSupport.h"
#include "cells/MultimediaCell.h"
#include "document/ImageCost.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

class LinkIcons : public BrowserWindows {
protected:
    // The icons of the pane's multimedia cells, by the record each shows.
    static std::map<std::string, QImage> iconsOf(BrowserController& browser) {
        std::map<std::string, QImage> icons;
        for (const auto& cell : browser.backgroundView().customCells()) {
            auto* media = dynamic_cast<MultimediaCell*>(cell.get());
            if (!media) continue;
            QToolButton* button = buttonOf(*media);
            if (!button) continue;
            icons[cell->text()] = button->icon().pixmap(QSize(32, 32)).toImage();
        }
        return icons;
    }
    static QImage picture(const QIcon& icon) { return icon.pixmap(QSize(32, 32)).toImage(); }
};

TEST_F(LinkIcons, EachFileTypeShowsItsOwnIconAndAnUnreadableFileTheNoPermissionOne) {
    struct Case {
        const char* id;
        const char* file;
        const char* format;
        bool readable;
    };
    const Case cases[] = {
        {"@M1@", "deed.pdf", "pdf", true},
        {"@M2@", "lullaby.mp3", "mp3", true},
        {"@M3@", "wedding.avi", "avi", true},
        {"@M4@", "diary.pdf", "pdf", false},
    };
    std::string text = "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ada /Wren/\n";
    for (const Case& c : cases) text += std::string("1 OBJE ") + c.id + "\n";
    for (const Case& c : cases) {
        const fs::path file = root() / c.file;
        std::ofstream(file) << "not a picture\n";
        if (!c.readable) fs::permissions(file, fs::perms::none);
        text += std::string("0 ") + c.id + " OBJE\n1 FILE " + file.string() + "\n2 FORM " + c.format + "\n3 TYPE " +
                "photo\n2 TITL " + c.file + "\n";
    }
    text += "0 TRLR\n";
    // Root reads any file: the unreadable case only shows as another user.
    const bool rootReadsAll = ::geteuid() == 0;

    IndexWindow* window = nullptr;
    BrowserController* browser = openRecordOf(window, "links.ged", text.c_str(), "@I1@");
    ASSERT_NE(browser, nullptr);
    browser->resize(640, 560);
    settle();
    const auto shown = iconsOf(*browser);
    ASSERT_EQ(shown.size(), std::size(cases));
    for (const auto& [title, image] : shown) EXPECT_FALSE(image.isNull()) << title;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto found = std::find_if(shown.begin(), shown.end(),
                                        [&](const auto& entry) { return entry.first.find(c.file) != std::string::npos; });
        ASSERT_NE(found, shown.end());
        const bool readable = c.readable || rootReadsAll;
        EXPECT_EQ(found->second, picture(LibraryIcons::mmIconForFileType(c.format, readable)));
    }
    const auto iconOf = [&](const char* file) {
        for (const auto& [title, image] : shown)
            if (title.find(file) != std::string::npos) return image;
        return QImage();
    };
    EXPECT_NE(iconOf("deed.pdf"), iconOf("lullaby.mp3"));
    EXPECT_NE(iconOf("lullaby.mp3"), iconOf("wedding.avi"));
    EXPECT_NE(iconOf("deed.pdf"), iconOf("wedding.avi"));
    if (!rootReadsAll) {
        EXPECT_NE(iconOf("deed.pdf"), iconOf("diary.pdf"));
    }

    // The links sit at the end of the pane.
    for (QScrollArea* area : browser->findChildren<QScrollArea*>())
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    settle();
    const auto shot = fs::path(KL_BINARY_DIR) / "record-link-icons.png";
    EXPECT_TRUE(browser->grab().save(QString::fromStdString(shot.string())));
    for (const Case& c : cases) fs::permissions(root() / c.file, fs::perms::owner_all);
}

// A picture in a multimedia link is read off the main thread: the window is
// up and working with a blank button while it is read (held here as a
// costly picture would be), and the button shows it once read. A window
// closed while its picture is read drops it.
TEST_F(LinkIcons, APictureFillsItsLinkOnceReadAndAClosedWindowDropsIt) {
    const fs::path file = root() / "wedding.png";
    QImage green(60, 40, QImage::Format_RGB32);
    green.fill(Qt::green);
    ASSERT_TRUE(green.save(QString::fromStdString(file.string())));
    const std::string text = "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ada /Wren/\n1 OBJE @M1@\n0 @M1@ OBJE\n1 FILE " +
                             file.string() + "\n2 FORM png\n2 TITL wedding.png\n0 TRLR\n";
    auto linkButton = [](BrowserController& browser) -> QToolButton* {
        for (const auto& cell : browser.backgroundView().customCells())
            if (auto* media = dynamic_cast<MultimediaCell*>(cell.get())) return buttonOf(*media);
        return nullptr;
    };
    IndexWindow* window = nullptr;
    for (const bool closeFirst : {true, false}) {
        SCOPED_TRACE(closeFirst ? "closed while read" : "read while shown");
        // The test holds every read until it lets it go.
        test::HeldPictureReads hold;
        BrowserController* browser = openRecordOf(window, "picture.ged", text.c_str(), "@I1@");
        ASSERT_NE(browser, nullptr);
        ASSERT_TRUE(test::spinUntil([&] { return hold.entered() > 0; })) << "the read started";
        EXPECT_TRUE(browser->isVisible()) << "the window is up while its picture is read";
        QToolButton* button = linkButton(*browser);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->icon().isNull()) << "blank until read";
        if (closeFirst) {
            browser->close();
            settle();
            hold.go();
            PictureWorker::waitForReads();
            settle();
            continue;
        }
        hold.go();
        EXPECT_TRUE(test::spinUntil([&] { return !linkButton(*browser)->icon().isNull(); }));
        EXPECT_EQ(picture(linkButton(*browser)->icon()).pixelColor(16, 16), QColor(Qt::green));
    }
}

// A picture that is not shown, too costly to decode, says so where it would
// be: the no-permission icon, and a tooltip that gives the reason. A picture
// read as usual keeps the link's own tooltip.
TEST_F(LinkIcons, APictureThatIsNotShownSaysWhyInItsLink) {
    const std::string jpeg = test::progressiveJpeg();
    ASSERT_FALSE(jpeg.empty());
    const std::string costly = test::withRepeatedScan(jpeg, image_cost::kMaxScans);
    ASSERT_FALSE(costly.empty());

    const struct {
        const char* file;
        std::string content;
        const char* why;  // in the tooltip; nullptr: the picture shows
    } cases[] = {
        {"plain.jpg", jpeg, nullptr},
        {"costly.jpg", costly, "scans"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path file = root() / c.file;
        std::ofstream(file, std::ios::binary) << c.content;
        const std::string text = "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ada /Wren/\n1 OBJE @M1@\n0 @M1@ OBJE\n1 FILE " +
                                 file.string() + "\n2 FORM jpeg\n2 TITL " + c.file + "\n0 TRLR\n";
        IndexWindow* window = nullptr;
        BrowserController* browser = openRecordOf(window, std::string(c.file) + ".ged", text.c_str(), "@I1@");
        ASSERT_NE(browser, nullptr);
        // The pane may be built again meanwhile: the link is looked for anew.
        const auto button = [&]() -> QToolButton* {
            for (const auto& cell : browser->backgroundView().customCells())
                if (auto* media = dynamic_cast<MultimediaCell*>(cell.get())) return buttonOf(*media);
            return nullptr;
        };
        const auto tip = [&] { return button() ? button()->toolTip().toStdString() : std::string("no link"); };
        ASSERT_TRUE(test::spinUntil([&] { return button() && !button()->icon().isNull(); }));
        const QImage refused = picture(LibraryIcons::mmIconForFileType("", false));
        if (c.why) {
            EXPECT_TRUE(test::spinUntil([&] { return button() && button()->toolTip().contains(c.why); })) << tip();
            EXPECT_EQ(picture(button()->icon()), refused);
            EXPECT_TRUE(button()->toolTip().startsWith("The picture is not shown: ")) << tip();
            // A later refresh of the link keeps the reason.
            browser->resize(browser->width() + 20, browser->height());
            settle();
            EXPECT_TRUE(button()->toolTip().contains(c.why)) << tip();
        } else {
            PictureWorker::waitForReads();
            settle();
            EXPECT_NE(picture(button()->icon()), refused);
            EXPECT_FALSE(button()->toolTip().contains("not shown")) << tip();
        }
    }
}

}  // namespace
}  // namespace kl
