// The file panel of the three programs: packages (".gedpkg", ".kfrmt",
// ".kplug") are listed, chosen and named as files, never entered and never a
// place to save into, whether reached by Return, a double-click, a typed
// name, a start inside one or the panel's own navigation.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "UiTestSupport.h"
#include "app/ui/FilePanel.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

// Drives a real FilePanel against a small folder on disk and checks that a package, though it is a
// directory, behaves as one file. The fixture builds "papers" with two packages, a plain folder
// and a file; the tests then reach into the panel through its child list and name field. A folder
// is read while the event loop turns, so the tests look names up through row() or lists(), which
// wait, before they act on the list. What the panel did is read back from its result, its chosen
// paths and the folder it shows.
class FilePanels : public test::AppHome {
protected:
    void SetUp() override {
        AppHome::SetUp();
        folder = root() / "papers";
        fs::create_directories(folder / "Tree.gedpkg");
        std::ofstream(folder / "Tree.gedpkg" / "Tree.ged") << "0 HEAD\n0 TRLR\n";
        fs::create_directories(folder / "Style.kfrmt");
        fs::create_directories(folder / "Photos");
        std::ofstream(folder / "notes.ged") << "0 HEAD\n0 TRLR\n";
    }
    static QString qt(const fs::path& path) { return QString::fromStdString(path.string()); }
    // The object names are the ones Qt's own file dialog gives its widgets; findChild returns null
    // when no child has that name and type.
    static QListView* list(FilePanel& panel) { return panel.findChild<QListView*>("listView"); }
    static QLineEdit* nameField(FilePanel& panel) { return panel.findChild<QLineEdit*>("fileNameEdit"); }
    // The row of a name in the shown folder, once the folder has been read.
    static QModelIndex row(FilePanel& panel, const QString& name) {
        QModelIndex found;
        // Model and root index are fetched anew on each poll, as both can change while the folder
        // loads. If the wait runs out, the index returned is invalid, so callers test isValid().
        // The index belongs to the view's own model and can be handed straight back to the view.
        test::processUntil([&] {
            QAbstractItemModel* model = list(panel)->model();
            const QModelIndex top = list(panel)->rootIndex();
            for (int r = 0; r < model->rowCount(top); ++r)
                if (model->index(r, 0, top).data().toString() == name) found = model->index(r, 0, top);
            return found.isValid();
        });
        return found;
    }
    // Whether the shown folder lists a name, once "Photos" (always listed)
    // shows that the folder has been read.
    static bool lists(FilePanel& panel, const QString& name) {
        // False also means that "Photos" never appeared, so a check that a name is absent proves
        // something only beside one that "Photos" is listed.
        if (!row(panel, "Photos").isValid()) return false;
        QAbstractItemModel* model = list(panel)->model();
        const QModelIndex top = list(panel)->rootIndex();
        for (int r = 0; r < model->rowCount(top); ++r)
            if (model->index(r, 0, top).data().toString() == name) return true;
        return false;
    }
    std::string shown(FilePanel& panel) { return panel.directory().absolutePath().toStdString(); }

    fs::path folder;
};

TEST_F(FilePanels, APackageIsListedAsAFileAndReturnOrADoubleClickChoosesItWhole) {
    for (const bool doubleClick : {false, true}) {
        SCOPED_TRACE(doubleClick ? "double-click" : "Return");
        FilePanel panel(nullptr, "Open", qt(folder), "Databases (*.ged *.gedpkg)");
        panel.setFileMode(QFileDialog::ExistingFiles);
        panel.show();
        const QModelIndex package = row(panel, "Tree.gedpkg");
        ASSERT_TRUE(package.isValid());
        // The package holds Tree.ged on disk, yet the model must report no children, or the view
        // could step into it.
        EXPECT_FALSE(list(panel)->model()->hasChildren(package));
        EXPECT_FALSE(lists(panel, "Style.kfrmt")) << "a package the filter leaves out, as a file would be";
        EXPECT_TRUE(lists(panel, "Photos")) << "plain folders stay";
        list(panel)->setCurrentIndex(package);
        if (doubleClick) {
            // visualRect() is in viewport coordinates, so the double-click goes to the viewport,
            // while Return goes to the list itself, which has the focus.
            const QPoint at = list(panel)->visualRect(package).center();
            QTest::mouseDClick(list(panel)->viewport(), Qt::LeftButton, {}, at);
        } else {
            list(panel)->setFocus();
            QTest::keyClick(list(panel), Qt::Key_Return);
        }
        EXPECT_EQ(panel.result(), QDialog::Accepted);
        ASSERT_EQ(panel.chosenPaths().size(), 1u);
        EXPECT_EQ(panel.chosenPaths().front(), folder / "Tree.gedpkg");
        EXPECT_EQ(shown(panel), folder.string()) << "never entered";
    }
}

// Wherever a panel is asked to start (on a package, inside one, at its
// trailing slash) or is walked to, it shows the folder that holds the
// package, with the package named.
TEST_F(FilePanels, APanelNeverShowsTheInsideOfAPackage) {
    const fs::path package = folder / "Tree.gedpkg";
    struct Case {
        const char* label;
        fs::path start;
        const char* named;
    } cases[] = {{"on the package", package, "Tree.gedpkg"},
                 {"with a trailing slash", package.string() + "/", "Tree.gedpkg"},
                 {"a new name inside", package / "New.gedpkg", "New.gedpkg"},
                 {"a file inside", package / "Tree.ged", "Tree.ged"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FilePanel panel(nullptr, "Save As", {}, "Databases (*.gedpkg)");
        panel.setAcceptMode(QFileDialog::AcceptSave);
        panel.startAt(qt(c.start));
        EXPECT_EQ(shown(panel), folder.string());
        EXPECT_EQ(nameField(panel)->text().toStdString(), c.named);
    }
    FilePanel panel(nullptr, "Open", qt(folder));
    panel.show();
    // setDirectory() does not go through startAt(), so the way back out to "papers" is awaited
    // rather than expected at once.
    panel.setDirectory(qt(package));
    EXPECT_TRUE(test::processUntil([&] { return shown(panel) == folder.string(); })) << shown(panel);
    EXPECT_EQ(nameField(panel)->text(), "Tree.gedpkg");
}

TEST_F(FilePanels, ASavePanelNeverSavesIntoAPackageAndReplacingOneAsksFirst) {
    FilePanel panel(nullptr, "Save As", qt(folder), "Databases (*.gedpkg)");
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setDefaultSuffix("gedpkg");
    panel.show();
    nameField(panel)->setText("Tree.gedpkg/New");
    panel.accept();
    EXPECT_NE(panel.result(), QDialog::Accepted);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(shown(panel), folder.string());

    // No comes first because the panel must still be open for the second round; Yes accepts it.
    for (const auto& [answer, accepted] : {std::pair{QMessageBox::No, false}, std::pair{QMessageBox::Yes, true}}) {
        QString asked;
        // The answer is arranged before accept(), which brings up the question.
        test::whenModal<QMessageBox>([&asked, answer = answer](QMessageBox& box) {
            asked = box.text();
            box.button(answer)->click();
        });
        // The default suffix turns "Tree" into "Tree.gedpkg", the existing package the question
        // names.
        nameField(panel)->setText("Tree");
        panel.accept();
        EXPECT_TRUE(test::processUntil([&] { return !asked.isEmpty(); }));
        EXPECT_EQ(asked, "Tree.gedpkg already exists.\nDo you want to replace it?");
        EXPECT_EQ(panel.result() == QDialog::Accepted, accepted);
    }
    ASSERT_EQ(panel.chosenPaths().size(), 1u);
    EXPECT_EQ(panel.chosenPaths().front(), folder / "Tree.gedpkg");
}

TEST_F(FilePanels, AFolderPanelOffersNoPackage) {
    FilePanel panel(nullptr, "Choose a folder", qt(folder));
    panel.setFileMode(QFileDialog::Directory);
    panel.setOption(QFileDialog::ShowDirsOnly);
    panel.show();
    EXPECT_TRUE(lists(panel, "Photos"));
    // Packages are directories, so ShowDirsOnly alone would not leave them out.
    EXPECT_FALSE(lists(panel, "Tree.gedpkg"));
    // A typed name bypasses the list, so accept() has to refuse the package itself.
    nameField(panel)->setText("Tree.gedpkg");
    panel.accept();
    EXPECT_NE(panel.result(), QDialog::Accepted) << panel.chosenFiles().join(", ").toStdString();
}

}  // namespace
}  // namespace kl
