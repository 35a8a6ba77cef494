// A format whose lists nest deeper than the reader takes, as a shared
// format may hold them, opened in Kinlore Editor: the open is refused with
// the reason, and the editor goes on.
#include "FormatWindowFixture.h"
#include "foundation/PropertyList.h"
#include "support/DeepPropertyList.h"

namespace kl {
namespace {

using test::DeepForm;

class DeepFormatList : public FormatWindowTest {
protected:
    // A copy of the shipped format whose Editing.plist is `list`.
    path formatWithEditingList(const std::string& list) {
        const path format = scratch("Deep.kfrmt");
        test::fs::remove_all(format);
        test::fs::copy(test::shippedDefaultFormat(), format, test::fs::copy_options::recursive);
        test::writeFile(format / "Editing.plist", list);
        return format;
    }
    // The shipped Editing.plist with one more entry, arrays nested so that
    // the list has `levels` containers.
    static std::string shippedListNested(int levels, DeepForm form) {
        const std::string shipped = test::readFile(test::shippedDefaultFormat() / "Editing.plist");
        const std::size_t from = shipped.find("<dict>") + 6, to = shipped.rfind("</dict>");
        return test::deepXMLDictionary(levels, form, shipped.substr(from, to - from));
    }
};

TEST_F(DeepFormatList, IsRefusedWithTheReasonAndTheEditorGoesOn) {
    const struct {
        const char* name;
        std::string list;
        std::string reason;
    } cases[] = {
        {"quoted empty tags, a million levels", test::deepXMLPropertyList(1000000, DeepForm::QuotedEmptyTag), test::kNestedTooDeeply},
        {"quoted instruction ends, a million levels", test::deepXMLPropertyList(1000000, DeepForm::QuotedInstructionEnd),
         test::kMoreThanOneTopValue},
        {"quoted empty tags, one beyond the bound", shippedListNested(PropertyList::maxDepth + 2, DeepForm::QuotedEmptyTag),
         test::kNestedTooDeeply},
        {"quoted closing tags in instructions, one beyond the bound",
         shippedListNested(PropertyList::maxDepth + 2, DeepForm::QuotedCloseInInstruction), test::kNestedTooDeeply},
    };
    for (const auto& c : cases) {
        const path format = formatWithEditingList(c.list);
        alerts_.clear();
        std::string error;
        EXPECT_EQ(controller_.openDocument(format, &error), nullptr) << c.name;
        ASSERT_EQ(alerts_.size(), 1u) << c.name;
        const std::string alert = alerts_.front().toStdString();
        EXPECT_TRUE(alert.starts_with("The document \u201cDeep.kfrmt\u201d could not be opened. / ")) << alert;
        EXPECT_TRUE(alert.ends_with(c.reason)) << c.name << ": " << alert;
    }
    // The format opened before is still there to edit.
    EXPECT_EQ(controller_.windowForDocument(*document_), window_);
}

TEST_F(DeepFormatList, NestedToTheBoundOpens) {
    for (const auto form : {DeepForm::QuotedEmptyTag, DeepForm::QuotedCloseInInstruction}) {
        const path format = formatWithEditingList(shippedListNested(PropertyList::maxDepth + 1, form));
        std::string error;
        FormatDocument* opened = controller_.openDocument(format, &error);
        ASSERT_NE(opened, nullptr) << error;
        ASSERT_TRUE(controller_.closeDocument(*opened));
        QApplication::processEvents();
    }
}

}  // namespace
}  // namespace kl
