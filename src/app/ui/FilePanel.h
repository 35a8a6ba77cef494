#pragma once
// FilePanel: the file panel of all three programs (Open, Save As, Export,
// merging, installing, the editor's panels). A package, a folder that
// stands for one document (".gedpkg", ".kfrmt", ".kplug"), is shown, chosen
// and named as a single file: activating it chooses it, it is never entered
// and never offered as a place to save into, and a panel asked to start in
// or on one starts beside it. Every other file and folder behaves as in
// Qt's own (non-native) dialog.
//
// Ownership: a QDialog; the static helpers run one modally on the stack.
// Thread: main thread only.
#include <QFileDialog>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <vector>

namespace kl {

class PackageFilesModel;

class FilePanel : public QFileDialog {
    Q_OBJECT
public:
    // `start`: a folder to show, or a file to name (existing or not), whose
    // folder is shown. A start inside a package or on one shows the folder
    // that holds the package.
    FilePanel(QWidget* parent, const QString& caption, const QString& start = {}, const QString& filter = {});
    ~FilePanel() override;

    // A file name with one of the package extensions (any case).
    static bool hasPackageName(const std::filesystem::path& path);
    // An existing folder with a package extension.
    static bool isPackage(const std::filesystem::path& path);
    // The outermost package that is the path or holds it; empty when none.
    static std::filesystem::path enclosingPackage(const std::filesystem::path& path);

    // Shows `start` as the constructor does; for a panel whose mode was set
    // after it was made.
    void startAt(const QString& start);

    // What the accepted panel chose (packages whole); empty when cancelled.
    const QStringList& chosenFiles() const { return chosen_; }
    std::vector<std::filesystem::path> chosenPaths() const;

    // Stand-ins for QFileDialog's static functions; empty when cancelled.
    static QString getOpenFileName(QWidget* parent, const QString& caption, const QString& start = {},
                                   const QString& filter = {});
    static QStringList getOpenFileNames(QWidget* parent, const QString& caption, const QString& start = {},
                                        const QString& filter = {});
    static QString getSaveFileName(QWidget* parent, const QString& caption, const QString& start = {},
                                   const QString& filter = {});

    // The question before a command writes over a file the user named:
    // "“name” already exists. Do you want to replace it?", Cancel the
    // default and Replace; true for Replace. A test puts its own answer
    // in the question's place.
    using ReplaceQuestion = std::function<bool(const QString& message, const QString& information)>;
    static bool askReplace(const QString& message, const QString& information);
    // That question about `file`; `information` says what replacing loses
    // (empty: that what the file holds cannot be had back).
    static bool confirmReplacing(const std::filesystem::path& file, const QString& information = {},
                                 const ReplaceQuestion& ask = {});
    // A save panel asks about the name chosen only. A command that writes
    // under another (its file type added to a name typed with another dot,
    // "Tree.v2") asks about that one when something is there: whether
    // `written` may be written, as the user answered.
    static bool mayWriteInstead(const std::filesystem::path& chosen, const std::filesystem::path& written,
                                const QString& information = {}, const ReplaceQuestion& ask = {});

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchViews();
    // The shown folder was reached inside a package (history, sidebar, a
    // typed path): the panel goes back to the folder holding it.
    void leavePackage();
    void namePackage(const QString& path);
    void keepAcceptLabel();
    // A package activated or accepted: chosen whole (replacing it asks
    // first in a save panel).
    void choosePackages(QStringList files);
    void finish(const QStringList& files);

    PackageFilesModel* packages_;
    QStringList chosen_;
};

}  // namespace kl
