/*
 * Builds a whole running program around one record window in a constructor and takes it down in
 * the destructor. The environment and resource folders are set before the defaults and the
 * application are made, the text is then read into the document, and the window is opened through
 * DocumentWindows, whose factory calls back into this struct. Benchmarks work through the public
 * members, so a change made by one is still there for the next that uses the same object.
 */
#pragma once
// The record window of the widget benchmarks: the program launched in a
// temporary home with the shipped resources, a document read from GEDCOM
// text, and the browser of one of its records (the individual @I1@ unless
// named) open and laid out.
#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/AppController.h"
#include "app/ui/KinloreApplication.h"
#include "app/ui/QtDispatcher.h"
#include "browser/ui/BrowserController.h"
#include "document/GEDCOMDocument.h"
#include "document/GEDCOMModel.h"
#include "foundation/ResourceFolder.h"
#include "foundation/UserDefaults.h"
#include "index/DocumentWindows.h"
#include "model/GEDCOMRecord.h"

namespace bench {

struct BrowserWindow {
    QTemporaryDir home;
    kl::QtDispatcher dispatcher;
    // Declared after the dispatcher it refers to, so it ends before that dispatcher is destroyed.
    kl::Dispatcher::Scope scope{dispatcher};
    std::unique_ptr<kl::UserDefaults> defaults;
    std::unique_ptr<kl::KinloreApplication> application;
    kl::GEDCOMDocument doc;
    std::unique_ptr<kl::DocumentWindows> windows;
    // Borrowed from the handle that openRecordBrowser returns; nothing here deletes it.
    kl::BrowserController* browser = nullptr;
    std::shared_ptr<kl::GEDCOMRecord> person;

    explicit BrowserWindow(const std::string& gedcom, const std::string& recordID = "@I1@") {
        const std::string root = home.path().toStdString();
        // The final 1 replaces a value inherited from the shell. This has to come before the
        // defaults and the application are constructed.
        setenv("HOME", root.c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
        const auto resources = std::filesystem::path(KL_SOURCE_DIR) / "resources";
        kl::ResourceFolder::setFolder(resources);
        kl::AppController::setResourcesFolder(resources);
        defaults = std::make_unique<kl::UserDefaults>("Kinlore II", root + "/config");
        application = std::make_unique<kl::KinloreApplication>(*defaults);
        application->setAlertPresenter([](const std::string&, const std::string&) {});
        application->setInfoPresenter([](const std::string&, const std::string&) {});
        application->launch();
        // Reading the text is kept off the undo stack; registration comes back on so that later
        // edits can be undone.
        doc.undo().disableUndoRegistration();
        doc.gedcomModel().setInputGed(gedcom);
        doc.gedcomModel().setRecordsFromStringVerifyIDs(true, false);
        doc.undo().enableUndoRegistration();
        person = doc.gedcomModel().recordWithID(recordID);
        kl::DocumentWindows::Platform platform;
        // Dereferences windows only when called. The pointer is still null here and is set before
        // openRecordBrowser first needs a browser. Capturing this also ties the lambda to the
        // struct's address, hence the deleted copies.
        platform.makeBrowser = [this](const auto& record, kl::BrowserWindow* parent, const std::string& pane) {
            return kl::BrowserController::makeBrowser(doc, *windows, record, parent, pane);
        };
        windows = std::make_unique<kl::DocumentWindows>(*defaults, platform);
        // The cast is unchecked and relies on the factory above producing BrowserController
        // handles.
        auto* handle = static_cast<kl::BrowserController::Handle*>(windows->openRecordBrowser(person));
        browser = handle->controller();
        browser->resize(620, 800);
        settle();
    }
    ~BrowserWindow() {
        // Left to member order, doc would be destroyed before the application. The explicit resets
        // remove the windows first, then the application, while doc, defaults and dispatcher still
        // exist.
        windows.reset();
        application.reset();
    }
    BrowserWindow(const BrowserWindow&) = delete;
    BrowserWindow& operator=(const BrowserWindow&) = delete;
    static void settle() {
        // Handling one event can post another, so one pass may not be enough. The count is fixed:
        // no condition is waited for.
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    }
};

}  // namespace bench
