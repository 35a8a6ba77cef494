/*
 * A file dialog that treats package folders, known by their extension, as single files.
 * PackageFilesModel gives the views that appearance, while FilePanel guards the ways into a
 * package: double-click and Return in eventFilter, the accept button in accept, and navigation in
 * leavePackage. A choice that involves a package ends in choosePackages and finish, which stand in
 * for QFileDialog's own accept; other choices go to the base class. Both roads emit filesSelected,
 * and the slot connected to it fills chosen_, where chosenPaths finds the answer.
 */
#include "app/ui/FilePanel.h"

#include <QAbstractItemView>
#include <QCollator>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "app/ui/AppAlerts.h"
#include "app/ui/ChildDialog.h"

namespace kl {

namespace fs = std::filesystem;

namespace {

// Entries must be lower case and start with the dot, because hasPackageName compares them with the
// lowercased extension of the path.
constexpr std::array<std::string_view, 3> kPackageExtensions{".gedpkg", ".kfrmt", ".kplug"};

fs::path pathOf(const QString& text) { return fs::path(text.toStdString()); }
QString textOf(const fs::path& path) { return QString::fromStdString(path.string()); }

// "/a/b/" names the folder "/a/b".
fs::path withoutTrailingSeparator(fs::path path) {
    while (!path.has_filename() && path.has_parent_path() && path != path.root_path()) path = path.parent_path();
    // The root keeps its separator: it has no file name, and the loop would never end on it
    // without the root test.
    return path;
}

// The patterns of a filter such as "Databases (*.gedpkg *.ged)"; none for
// a filter that lets everything through.
QStringList patternsOf(const QString& filter) {
    // Matches a parenthesised group at the end of the text only; a filter without one is read as a
    // bare list of patterns.
    static const QRegularExpression parenthesised(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    const QRegularExpressionMatch match = parenthesised.match(filter);
    const QString list = match.hasMatch() ? match.captured(1) : filter;
    QStringList patterns = list.split(QRegularExpression(QStringLiteral("[\\s;]+")), Qt::SkipEmptyParts);
    // Only a lone "*" counts as everything. "*.*" stays a pattern, and it matches package names
    // anyway, since they contain a dot.
    if (patterns.contains(QStringLiteral("*"))) return {};
    return patterns;
}

}  // namespace

// Between the panel's file-system model and its views: packages have no
// children, look like files, take the panel's name filter like files, and
// are left out of a folder panel altogether.
class PackageFilesModel : public QSortFilterProxyModel {
public:
    explicit PackageFilesModel(FilePanel& panel) : QSortFilterProxyModel(&panel), panel_(panel) {
        // Sorts digits by value, so "Tree 2" comes before "Tree 10".
        collator_.setNumericMode(true);
        collator_.setCaseSensitivity(Qt::CaseInsensitive);
    }

    QFileSystemModel* files() const { return qobject_cast<QFileSystemModel*>(sourceModel()); }

    bool isPackageAt(const QModelIndex& proxyIndex) const {
        return proxyIndex.isValid() && isPackageSource(mapToSource(proxyIndex));
    }
    bool isPackageSource(const QModelIndex& source) const {
        QFileSystemModel* model = files();
        // Both tests are needed: a plain file with a package extension is already a file, and a
        // folder without one is an ordinary folder.
        return model && source.isValid() && model->isDir(source) &&
               FilePanel::hasPackageName(pathOf(model->fileName(source)));
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (isPackageAt(index)) {
            if (role == Qt::DecorationRole && index.column() == 0) return icons_.icon(QFileIconProvider::File);
            // Column 2 is the type column of QFileSystemModel. The extension without its dot gives
            // a text such as "gedpkg File" where the model would call it a folder.
            if (role == Qt::DisplayRole && index.column() == 2) {
                const QString suffix = QString::fromStdString(pathOf(index.data(QFileSystemModel::FileNameRole).toString())
                                                                   .extension()
                                                                   .string())
                                           .mid(1);
                return FilePanel::tr("%1 File").arg(suffix);
            }
        }
        return QSortFilterProxyModel::data(index, role);
    }
    // With no children reported here and nothing to fetch below, the tree offers no way to expand
    // a package and does not load its contents.
    bool hasChildren(const QModelIndex& parent) const override {
        return !isPackageAt(parent) && QSortFilterProxyModel::hasChildren(parent);
    }
    bool canFetchMore(const QModelIndex& parent) const override {
        return !isPackageAt(parent) && QSortFilterProxyModel::canFetchMore(parent);
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        const QModelIndex source = sourceModel()->index(row, 0, parent);
        // Ordinary files have been through the name filter of the file-system model, and ordinary
        // folders must stay visible for navigation; only packages are decided here.
        if (!isPackageSource(source)) return true;
        if (panel_.fileMode() == QFileDialog::Directory) return false;
        const QStringList patterns = patternsOf(panel_.selectedNameFilter());
        if (patterns.isEmpty()) return true;
        const QString name = files()->fileName(source);
        // The wildcard expression is anchored to the whole name, so "*.ged" does not let
        // "Smith.gedpkg" through, while "*.gedpkg" does.
        return std::any_of(patterns.begin(), patterns.end(), [&](const QString& pattern) {
            return QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern),
                                      QRegularExpression::CaseInsensitiveOption)
                .match(name)
                .hasMatch();
        });
    }
    // Folders first, as the model itself sorts them; packages among the files.
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override {
        QFileSystemModel* model = files();
        const bool leftFolder = model->isDir(left) && !isPackageSource(left);
        const bool rightFolder = model->isDir(right) && !isPackageSource(right);
        // The proxy swaps the operands for a descending sort, so the answer is turned round with
        // it. Folders therefore stay on top in both directions: descending, a file on the left and
        // a folder on the right gives true, which puts the folder first.
        if (leftFolder != rightFolder) return sortOrder() == Qt::AscendingOrder ? leftFolder : rightFolder;
        // Column 1 is the size and column 3 the date. Equal values, and the other columns, are
        // ordered by name.
        switch (left.column()) {
        case 1:
            if (model->size(left) != model->size(right)) return model->size(left) < model->size(right);
            break;
        case 3:
            if (model->lastModified(left) != model->lastModified(right))
                return model->lastModified(left) < model->lastModified(right);
            break;
        default: break;
        }
        return collator_.compare(model->fileName(left), model->fileName(right)) < 0;
    }

private:
    // Asked anew for each row, because file mode and name filter can change after the model was
    // made.
    FilePanel& panel_;
    QFileIconProvider icons_;
    QCollator collator_;
};

// ---- the panel

FilePanel::FilePanel(QWidget* parent, const QString& caption, const QString& start, const QString& filter)
    : QFileDialog(parent, caption) {
    // The desktop's own dialog would enter a package folder.
    setOption(QFileDialog::DontUseNativeDialog);
    packages_ = new PackageFilesModel(*this);
    // Must follow the option above: the proxy works only with Qt's own widget dialog.
    setProxyModel(packages_);
    if (!filter.isEmpty()) setNameFilter(filter);
    // The patterns are read from the selected filter, so rows accepted under the previous one have
    // to be decided again.
    connect(this, &QFileDialog::filterSelected, packages_, [this] { packages_->invalidate(); });
    // The base class and finish() both emit filesSelected, so this one slot records the answer for
    // either road.
    connect(this, &QFileDialog::filesSelected, this, [this](const QStringList& files) { chosen_ = files; });
    connect(this, &QFileDialog::currentChanged, this, &FilePanel::namePackage);
    // Queued, so that leavePackage changes the folder only after the model has finished announcing
    // the one just entered.
    if (QFileSystemModel* model = packages_->files())
        connect(model, &QFileSystemModel::rootPathChanged, this, &FilePanel::leavePackage, Qt::QueuedConnection);
    // The field is found by the object name that Qt gives it inside the dialog, which is no public
    // interface; if it is not found, the panel does without this step. The same holds for the
    // views and the button box below.
    if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        connect(name, &QLineEdit::textChanged, this, &FilePanel::keepAcceptLabel);
    watchViews();
    // Comes last because it changes folder and selection, which needs the model and the
    // connections in place.
    startAt(start);
}

FilePanel::~FilePanel() = default;

bool FilePanel::hasPackageName(const fs::path& path) {
    std::string extension = withoutTrailingSeparator(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(kPackageExtensions.begin(), kPackageExtensions.end(), extension) != kPackageExtensions.end();
}

bool FilePanel::isPackage(const fs::path& path) {
    // With an error code, a path that cannot be looked up counts as no package instead of
    // throwing.
    std::error_code error;
    return hasPackageName(path) && fs::is_directory(path, error);
}

fs::path FilePanel::enclosingPackage(const fs::path& path) {
    fs::path walked;
    // Walks from the root down and tests each prefix, so the outermost package wins:
    // "/a/X.gedpkg/Y.kplug/f" gives "/a/X.gedpkg". The path itself is tested too, and an empty
    // result means that no package holds it.
    for (const fs::path& part : fs::absolute(withoutTrailingSeparator(path)).lexically_normal()) {
        walked /= part;
        if (isPackage(walked)) return walked;
    }
    return {};
}

std::vector<fs::path> FilePanel::chosenPaths() const {
    std::vector<fs::path> paths;
    for (const QString& file : chosen_) paths.push_back(pathOf(file));
    return paths;
}

void FilePanel::startAt(const QString& start) {
    if (start.isEmpty()) return;
    const fs::path path = fs::absolute(withoutTrailingSeparator(pathOf(start))).lexically_normal();
    std::error_code error;
    const fs::path package = enclosingPackage(path);
    // An existing ordinary folder is simply opened. Anything else, including a path that does not
    // exist yet, is split into a folder to show and a name to propose.
    if (package.empty() && fs::is_directory(path, error)) {
        setDirectory(textOf(path));
        return;
    }
    // "/docs/Old.gedpkg" shows "/docs" and proposes "Old.gedpkg"; "/docs/Old.gedpkg/x.ged" also
    // shows "/docs" but proposes "x.ged".
    fs::path folder = package.empty() ? path.parent_path() : package.parent_path();
    // A start on the package itself names it; one inside names the file.
    const fs::path name = path == package ? package.filename() : path.filename();
    setDirectory(textOf(folder));
    if (!name.empty() && fileMode() != QFileDialog::Directory) selectFile(textOf(name));
}

void FilePanel::showEvent(QShowEvent* event) {
    // The mode and filters set after the panel was made decide which
    // packages it lists.
    packages_->invalidate();
    QFileDialog::showEvent(event);
}

void FilePanel::watchViews() {
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(findChild<QListView*>(QStringLiteral("listView"))),
                                    static_cast<QAbstractItemView*>(findChild<QTreeView*>(QStringLiteral("treeView")))}) {
        if (!view) continue;
        view->installEventFilter(this);
        // Key presses arrive at the view and mouse events at its viewport, so both are watched.
        view->viewport()->installEventFilter(this);
    }
}

bool FilePanel::eventFilter(QObject* watched, QEvent* event) {
    const bool key = event->type() == QEvent::KeyPress;
    const bool doubleClick = event->type() == QEvent::MouseButtonDblClick;
    if (!key && !doubleClick) return QFileDialog::eventFilter(watched, event);
    QAbstractItemView* view = qobject_cast<QAbstractItemView*>(watched);
    // For a mouse event the watched object is the viewport, whose parent is the view.
    if (!view && watched->parent()) view = qobject_cast<QAbstractItemView*>(watched->parent());
    if (!view) return QFileDialog::eventFilter(watched, event);
    QModelIndex index;
    if (key) {
        const int pressed = static_cast<QKeyEvent*>(event)->key();
        if (pressed != Qt::Key_Return && pressed != Qt::Key_Enter) return QFileDialog::eventFilter(watched, event);
        index = view->currentIndex();
    } else if (watched == view->viewport()) {
        index = view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    }
    // The index stays invalid for a double-click on empty space, which is then no package and
    // takes the dialog's usual way.
    if (!packages_->isPackageAt(index)) return QFileDialog::eventFilter(watched, event);
    // Activating a package chooses it, as activating a file does.
    const QString path = packages_->mapToSource(index).data(QFileSystemModel::FilePathRole).toString();
    choosePackages({path});
    // Consuming the event keeps the dialog from entering the package as a folder.
    return true;
}

void FilePanel::leavePackage() {
    const fs::path package = enclosingPackage(pathOf(directory().absolutePath()));
    if (package.empty()) return;
    // One step is enough: enclosingPackage gives the outermost package, so its parent lies in
    // none, and the folder change made here finds nothing more to leave.
    setDirectory(textOf(package.parent_path()));
    if (fileMode() != QFileDialog::Directory) selectFile(textOf(package.filename()));
}

void FilePanel::namePackage(const QString& path) {
    if (fileMode() == QFileDialog::Directory || !isPackage(pathOf(path))) return;
    auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    // The focus test keeps a change of selection from overwriting a name while the user is typing
    // it.
    if (name && !name->hasFocus()) name->setText(QString::fromStdString(pathOf(path).filename().string()));
}

void FilePanel::keepAcceptLabel() {
    // The dialog offers to "Open" any folder named in the name field; a
    // package is not one.
    const QStringList files = selectedFiles();
    if (files.isEmpty() || !isPackage(pathOf(files.front()))) return;
    auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    if (!buttons) return;
    QPushButton* button =
        buttons->button(acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save : QDialogButtonBox::Open);
    if (!button) return;
    // Puts back the panel's own label after the dialog has changed it for a folder.
    button->setText(labelText(QFileDialog::Accept));
    // A folder panel cannot return a package, so its button is switched off for one.
    button->setEnabled(fileMode() != QFileDialog::Directory);
}

void FilePanel::accept() {
    const QStringList files = selectedFiles();
    bool anyPackage = false;
    for (const QString& file : files) {
        const fs::path path = fs::absolute(withoutTrailingSeparator(pathOf(file))).lexically_normal();
        const fs::path package = enclosingPackage(path);
        if (package.empty()) continue;
        // Nothing inside a package is offered: a folder chosen there or a
        // file saved there would go into the document itself.
        if (package != path && (acceptMode() == QFileDialog::AcceptSave || fileMode() == QFileDialog::Directory)) {
            // Returning without accepting leaves the panel open, now in the folder that holds the
            // package.
            setDirectory(textOf(package.parent_path()));
            return;
        }
        anyPackage = true;
    }
    if (!anyPackage) {
        // With no package involved, the base class makes its usual checks and emits the signals
        // itself.
        QFileDialog::accept();
        return;
    }
    // A mixed selection goes this way as a whole, ordinary files included.
    choosePackages(files);
}

void FilePanel::choosePackages(QStringList files) {
    // A package is no answer in a folder panel, which therefore stays open.
    if (fileMode() == QFileDialog::Directory) return;
    // A file picked inside a package stands for the package; plain folders
    // among the chosen files are left out, as the dialog leaves them.
    QStringList chosen;
    for (const QString& file : files) {
        const fs::path package = enclosingPackage(pathOf(file));
        std::error_code error;
        if (package.empty() && fs::is_directory(pathOf(file), error)) continue;
        const QString path = package.empty() ? file : textOf(package);
        // Two files picked in the same package both stand for it, and it is returned once.
        if (!chosen.contains(path)) chosen.push_back(path);
    }
    if (chosen.isEmpty()) return;
    // Only ExistingFiles may return several paths; the other modes keep the first.
    if (fileMode() != QFileDialog::ExistingFiles) chosen = QStringList{chosen.front()};
    // This road bypasses QFileDialog::accept and with it the dialog's own overwrite question, so
    // the question is asked here. Anything but Yes leaves the panel open.
    if (acceptMode() == QFileDialog::AcceptSave && !testOption(QFileDialog::DontConfirmOverwrite)) {
        const QString name = QString::fromStdString(pathOf(chosen.front()).filename().string());
        if (QMessageBox::warning(this, windowTitle(), tr("%1 already exists.\nDo you want to replace it?").arg(name),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
            return;
    }
    finish(chosen);
}

void FilePanel::finish(const QStringList& files) {
    // Emitted before the dialog closes, so chosen_ is filled by the time a waiting caller reads
    // it. The single-file and URL signals follow, so that listeners need not know which road the
    // choice took.
    emit filesSelected(files);
    if (files.size() == 1) emit fileSelected(files.front());
    QList<QUrl> urls;
    for (const QString& file : files) urls.push_back(QUrl::fromLocalFile(file));
    emit urlsSelected(urls);
    if (urls.size() == 1) emit urlSelected(urls.front());
    // Names QDialog on purpose: FilePanel::accept would start the checks over, and
    // QFileDialog::accept would treat the package as a folder.
    QDialog::accept();
}

// ---- the static helpers
// A parent window that closes while its panel is up takes the panel with
// it: the answer is then no file.

QString FilePanel::getOpenFileName(QWidget* parent, const QString& caption, const QString& start,
                                   const QString& filter) {
    ChildDialog<FilePanel> panel(parent, caption, start, filter);
    panel->setFileMode(QFileDialog::ExistingFile);
    // accepted() has to be asked first, since the panel may be gone when the answer is no.
    if (!panel.accepted() || panel->chosenFiles().isEmpty()) return {};
    return panel->chosenFiles().front();
}

QStringList FilePanel::getOpenFileNames(QWidget* parent, const QString& caption, const QString& start,
                                        const QString& filter) {
    ChildDialog<FilePanel> panel(parent, caption, start, filter);
    panel->setFileMode(QFileDialog::ExistingFiles);
    if (!panel.accepted()) return {};
    return panel->chosenFiles();
}

// ---- replacing what another name than the panel's holds

bool FilePanel::askReplace(const QString& message, const QString& information) {
    // Cancel is the first title and Replace the second, so only index 1 counts as consent.
    return AppAlerts::runCriticalAlert(message.toStdString(), information.toStdString(), tr("Cancel").toStdString(),
                                       tr("Replace").toStdString()) == AlertButtons::responseForIndex(1);
}

bool FilePanel::confirmReplacing(const fs::path& file, const QString& information, const ReplaceQuestion& ask) {
    const QString quoted = QString::fromUtf8("\u201c%1\u201d");
    const QString message =
        tr("%1 already exists. Do you want to replace it?").arg(quoted.arg(textOf(file.filename())));
    // The caller's own explanation takes precedence; the general one names the folder that holds
    // the file.
    const QString told = !information.isEmpty()
                             ? information
                             : tr("A file of that name is already in the folder %1. Replacing it overwrites what it "
                                  "holds, which cannot be undone.")
                                   .arg(quoted.arg(textOf(file.parent_path().filename())));
    // A caller can supply its own way of asking; without one the critical alert is shown.
    return ask ? ask(message, told) : askReplace(message, told);
}

// Serves a caller that writes to another path than the one chosen in the panel. If "/a/Tree" was
// chosen and "/a/Tree.ged" is written, the panel's own question covered only the first, so an
// existing "/a/Tree.ged" gets a question here.
bool FilePanel::mayWriteInstead(const fs::path& chosen, const fs::path& written, const QString& information,
                                const ReplaceQuestion& ask) {
    const auto normal = [](const fs::path& path) {
        return fs::absolute(withoutTrailingSeparator(path)).lexically_normal();
    };
    // The comparison is by text after normalising, so "/a/./x" equals "/a/x", but two links to one
    // file count as different.
    if (normal(chosen) == normal(written)) return true;
    std::error_code error;
    // symlink_status does not follow links, so a link whose target is gone still counts as
    // something to be replaced.
    if (!fs::exists(fs::symlink_status(written, error))) return true;
    return confirmReplacing(normal(written), information, ask);
}

QString FilePanel::getSaveFileName(QWidget* parent, const QString& caption, const QString& start,
                                   const QString& filter) {
    // The start is held back and applied once the modes are set, because startAt looks at the file
    // mode before it proposes a name.
    ChildDialog<FilePanel> panel(parent, caption, QString(), filter);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    panel->startAt(start);
    if (!panel.accepted() || panel->chosenFiles().isEmpty()) return {};
    return panel->chosenFiles().front();
}

}  // namespace kl
