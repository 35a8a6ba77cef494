// A format's list or an extension's manifest of a few kilobytes that refers
// to one string millions of times, long or short or empty, opened in
// Kinlore Editor: the open is refused at once with the file named, as a
// damaged list is, the file is left as it was and the editor goes on. A
// list that makes its string fewer times opens, holding every copy.
#include "FormatWindowFixture.h"
#include "foundation/PropertyList.h"
#include "support/DeepPropertyList.h"

namespace kl {
namespace {

class SharedValueList : public FormatWindowTest {
protected:
    struct Door {
        const char* what;
        const char* package;     // its folder's name
        const char* file;        // the list within it
        const char* item;        // the item of "Properties" it reads to
        const char* refusal;     // what the alert says first
    };
    static constexpr Door kDoors[] = {
        {"a format's list", "Shared.kfrmt", "Shared.plist", "Shared", "Error reading a property list in a format file."},
        {"an extension's manifest", "Shared.kplug", "manifest.plist", "manifest",
         "Error reading a property list in an extension file."},
    };
    // A copy of the shipped format, or a small extension, with `list` as
    // the door's file.
    path packageWith(const Door& door, const std::string& list) {
        const path package = scratch(door.package);
        test::fs::remove_all(package);
        if (std::string(door.package).ends_with(".kfrmt")) {
            test::fs::copy(test::shippedDefaultFormat(), package, test::fs::copy_options::recursive);
        } else {
            test::writeFile(package / "run.py", "print('x')\n");
        }
        test::writeFile(package / door.file, list);
        return package;
    }
};

TEST_F(SharedValueList, MakingMoreThanTheLargestListHoldsIsRefusedWithTheFileNamed) {
    const struct {
        const char* name;
        std::string list;
    } lists[] = {
        {"a 50,000-byte string, 2,000 x 2,000 times", test::sharedBinaryPropertyList("Shared", 2000, 2000, 50000)},
        {"a 1,000-byte string, 1,000 x 1,000 times", test::sharedBinaryPropertyList("Shared", 1000, 1000, 1000)},
        {"a 16-byte string, 2,000 x 2,000 times", test::fourMillionStringsList()},
        {"an empty string, 2,895 x 2,895 times", test::eightMillionValuesList()},
    };
    for (const Door& door : kDoors) {
        for (const auto& list : lists) {
            SCOPED_TRACE(std::string(door.what) + ", " + list.name);
            const path package = packageWith(door, list.list);
            alerts_.clear();
            const std::size_t before = controller_.documents().size();
            EXPECT_EQ(controller_.openDocument(package), nullptr);
            EXPECT_EQ(controller_.documents().size(), before);
            ASSERT_EQ(alerts_.size(), 1u);
            const std::string alert = alerts_.front().toStdString();
            EXPECT_TRUE(alert.starts_with("The document \u201c" + std::string(door.package) +
                                          "\u201d could not be opened. / " + door.refusal))
                << alert;
            EXPECT_NE(alert.find(std::string(door.file) + "\": "), std::string::npos) << alert;
            EXPECT_TRUE(alert.ends_with(test::kTooMuchMade)) << alert;
            EXPECT_EQ(test::readFile(package / door.file), list.list);
        }
    }
    // The document opened before is still there to edit.
    EXPECT_EQ(controller_.windowForDocument(*document_), window_);
}

TEST_F(SharedValueList, MakingLessOpensWithEveryCopy) {
    for (const Door& door : kDoors) {
        SCOPED_TRACE(door.what);
        const path package = packageWith(door, test::sharedBinaryPropertyList("Shared", 100, 100, 1000));
        FormatDocument* opened = controller_.openDocument(package);
        ASSERT_NE(opened, nullptr) << (alerts_.empty() ? "" : alerts_.back().toStdString());
        const auto item = opened->listForName("Properties")->objectNamed(door.item);
        ASSERT_TRUE(item);
        const Value inner(Array(100, Value(std::string(1000, 'x'))));
        EXPECT_TRUE(item->templateObject() == Value(Dictionary{{"Shared", Value(Array(100, inner))}}));
        ASSERT_TRUE(controller_.closeDocument(*opened));
        QApplication::processEvents();
    }
}

}  // namespace
}  // namespace kl
